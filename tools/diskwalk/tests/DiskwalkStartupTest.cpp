// The program through its own start-up, on a damaged disk image, driven by clicks: the
// search lists what the disk still holds, the export of a day writes its good recordings
// and marks, boxes and logs the one that fails, and nothing of it is left.
#include <limits.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "AsfProbe.h"
#include "DiskWriter.h"
#include "DiskwalkApp.h"
#include "DiskwalkDlg.h"
#include "MsgBox.h"
#include "TestSupport.h"

namespace {

// Filled by Drive while the application's event loop runs and read by the test once app.Run has
// returned. driven is set only when Drive reaches its end. exportEnded tells whether the export
// stopped within the wait. boxes holds every message the answerer took. days and records are the
// item texts as the tree showed them. lines is the Information panel's text. failedColour is the
// foreground of the day's first recording.
struct Run {
    bool driven = false;
    bool exportEnded = false;
    std::vector<CMsgBox::Request> boxes;
    std::vector<std::string> days;
    std::vector<std::string> records;
    std::string lines;
    QColor failedColour;
};
// Global because Drive is started from a pre-routine and a timer, and neither can capture the
// test's locals.
Run g_run;

// Returns the first top-level widget that is a CDiskwalkDlg, or nullptr when the program has not
// made one.
CDiskwalkDlg* Window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<CDiskwalkDlg*>(w))
            return dlg;
    return nullptr;
}

// Buttons are found by object name, which must be the decimal control id; any other name gives
// nullptr.
QPushButton* Button(CDiskwalkDlg* dlg, int id) {
    return dlg->findChild<QPushButton*>(QString::number(id));
}

void Drive() {
    CDiskwalkDlg* dlg = Window();
    // Without a shown window the loop ends with code 1, so the test's EXPECT_EQ(0, app.Run(...))
    // fails.
    if (!dlg || !QTest::qWaitForWindowExposed(dlg)) {
        QCoreApplication::exit(1);
        return;
    }
    QTest::mouseClick(Button(dlg, CDiskwalkDlg::IDC_SEARCH_BY_TIME), Qt::LeftButton);
    QTreeWidget* tree = dlg->Tree();
    QTreeWidgetItem* root = tree->topLevelItem(0);
    // An empty tree ends the run without setting driven, and the test then fails on g_run.driven.
    if (!root) {
        dlg->close();
        return;
    }
    for (int i = 0; i < root->childCount(); ++i)
        g_run.days.push_back(root->child(i)->text(0).toStdString());
    QTreeWidgetItem* day = root->child(0);
    // Scrolling first keeps the item's rectangle inside the viewport, so its centre is a point the
    // clicks can land on.
    tree->scrollToItem(day);
    QRect place = tree->visualItemRect(day);
    // A double click, as the view sees one: a click, then the second press.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    day->setExpanded(true);
    for (int i = 0; i < day->childCount(); ++i)
        g_run.records.push_back(day->child(i)->text(0).toStdString());
    // The checked day is what the export takes: all of its recordings.
    day->setCheckState(0, Qt::Checked);
    QTest::mouseClick(Button(dlg, CDiskwalkDlg::IDC_EXPORT), Qt::LeftButton);
    // qWaitFor keeps processing events while it polls, so the export's progress still reaches the
    // window. It gives up after 120000 ms and returns false.
    g_run.exportEnded = QTest::qWaitFor([dlg] { return !dlg->IsExporting(); }, 120000);
    // The first recording is the damaged one, whose text the test expects in dark red (0xC0, 0,
    // 0).
    if (day->childCount() > 0)
        g_run.failedColour = day->child(0)->foreground(0).color();
    g_run.lines = dlg->Information()->toPlainText().toStdString();
    g_run.driven = true;
    dlg->close();
}

// Registered with qAddPreRoutine, this runs when CDiskwalkApp builds its QApplication. The
// zero-delay timer puts off Drive until the event loop runs, by which time the window exists.
void StartOperator() {
    QTimer::singleShot(0, [] { Drive(); });
}

// The hostile image is written into a temporary folder that also becomes the working folder, so
// the export's folders and logs land there and can be checked afterwards.
TEST(DiskwalkStartup, ADamagedDiskIsListedAndItsFailedExportLeavesNothing) {
    testsupport::TempDir dir;
    std::string error;
    std::vector<mkdisk::HostileImage> images = mkdisk::HostileImages(&error);
    ASSERT_EQ("", error);
    std::string image = dir.file("disk.img");
    for (const mkdisk::HostileImage& h : images) {
        if (h.name == "frame length 4294967295") {
            ASSERT_TRUE(testsupport::WriteFileBytes(image, h.bytes));
        }
    }
    char cwd[PATH_MAX];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    // The answerer stands in for the modal box, so nothing waits for a click. Each request is
    // kept, and every box is answered Ok.
    CMsgBox::SetAnswerer([](const CMsgBox::Request& r) {
        g_run.boxes.push_back(r);
        return int(CMsgBox::kIdOk);
    });
    qAddPreRoutine(&StartOperator);
    std::string program = testsupport::BinDir() + "diskwalk";
    // argv ends in nullptr as C requires, and argc counts the two real entries.
    std::vector<char*> argv{program.data(), image.data(), nullptr};
    CDiskwalkApp app;
    EXPECT_EQ(0, app.Run(2, argv.data()));
    // Cleared so later code does not call a lambda that writes into g_run.
    CMsgBox::SetAnswerer(nullptr);

    EXPECT_TRUE(g_run.driven);
    EXPECT_TRUE(g_run.exportEnded) << "the export did not end";
    EXPECT_EQ((std::vector<std::string>{"2024-05-02", "2024-05-03"}), g_run.days);
    // g_run.lines goes into the failure message, so a wrong count shows what the program logged.
    ASSERT_EQ(2u, g_run.records.size()) << g_run.lines;
    ASSERT_EQ(1u, g_run.boxes.size()) << g_run.lines;
    EXPECT_EQ("Export Failed", g_run.boxes[0].caption);
    // The box names the failed file along with the folder it would have gone to.
    EXPECT_NE(std::string::npos, g_run.boxes[0].text.find("T081542000300.asf: ./Bus 12/"));
    EXPECT_EQ(QColor(0xC0, 0, 0), g_run.failedColour);
    // The good recording is in its file; of the failed one nothing is left.
    EXPECT_EQ(std::vector<std::string>{"T090000000100.asf"},
              testsupport::NamesIn("Bus 12/2024-05-02"));
    // Besides existing, the good recording must open and parse as an ASF file.
    asfprobe::Report r = asfprobe::Probe("Bus 12/2024-05-02/T090000000100.asf");
    EXPECT_TRUE(r.ok) << r.error;
    std::string log;
    // Log files are the ones in the working folder whose names start with "logfile-", and their
    // texts are joined.
    for (const std::string& name : testsupport::NamesIn("."))
        if (name.rfind("logfile-", 0) == 0)
            log += testsupport::ReadFileText(name);
    EXPECT_NE(std::string::npos, log.find("ExportOneFile Failed: ./Bus 12/2024-05-02/"
                                          "T081542000300.asf: the recording is damaged"))
        << log;
    // Returns to the starting folder before the TempDir goes out of scope.
    ASSERT_EQ(0, chdir(cwd));
}

}  // namespace
