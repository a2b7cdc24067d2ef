// The operator's acceptance table of the outputs: what a failed export, copy or conversion says
// and how its box looks, the names of what is written and the permissions it gets, and a
// captured picture against the window it was taken from (see AcceptanceTable.h for how a table
// runs).
//
// A full disk is a small tmpfs filled to its last byte, mounted in the table's own mount
// namespace; where none can be made, the rows that need one report themselves skipped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>
#include <array>
#include <string>
#include <vector>

#include "AcceptanceTable.h"
#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgCtrlBar.h"
#include "DlgVideo.h"
#include "ExportDialogSteps.h"
#include "GPSExport.h"
#include "GpsExportJob.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "Setting.h"
#include "WndVideo.h"
#include "WndView.h"

using namespace acceptance;
using namespace exportsteps;

namespace {

constexpr char kNoSpace[] = "No space left on device";

// The sign a message box shows, read from its picture on the screen where the box draws it
// (48 x 48 at (50, 70)): amber for a failure, blue for information.
enum class Sign { kNone, kInformation, kWarning };

Sign SignIn(const QImage& box) {
    int amber = 0;
    int blue = 0;
    for (int y = 70; y < 118 && y < box.height(); ++y) {
        for (int x = 50; x < 98 && x < box.width(); ++x) {
            const QColor c = box.pixelColor(x, y);
            amber += c.red() > 200 && c.green() > 120 && c.blue() < 100;
            blue += c.blue() > c.red() + 60 && c.blue() > 120;
        }
    }
    if (amber > 300 && amber > blue)
        return Sign::kWarning;
    if (blue > 300)
        return Sign::kInformation;
    return Sign::kNone;
}

const char* SignName(Sign sign) {
    return sign == Sign::kWarning ? "warning" : sign == Sign::kInformation ? "information" : "none";
}

// A file system that takes not one more byte, at a folder of the table's home; unmounted when
// the object goes.
class FullDisk {
public:
    FullDisk() {
        m_root = g_rig->home + "/full" + std::to_string(++s_count);
        QDir().mkpath(QString::fromStdString(m_root));
        if (!g_rig->ownMounts ||
            mount("korvane-full", m_root.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0)
            return;
        m_mounted = true;
        QDir().mkpath(Folder());
        const int filler = open((m_root + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (filler < 0)
            return;
        // Whole pages first, then byte by byte, until not one more byte fits.
        const std::vector<char> block(4096, 'f');
        for (size_t size : {block.size(), size_t(1)}) {
            while (write(filler, block.data(), size) == static_cast<ssize_t>(size)) {
            }
        }
        close(filler);
        m_full = true;
    }
    ~FullDisk() {
        if (m_mounted)
            umount2(m_root.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Full() const { return m_full; }
    QString Folder() const {
        return QDir::cleanPath(QString::fromStdString(m_root) + QStringLiteral("/target")) +
               QLatin1Char('/');
    }
    QStringList Files() const {
        return QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    static inline int s_count = 0;
    std::string m_root;
    bool m_mounted = false;
    bool m_full = false;
};

// The box the program showed after `before` boxes: its text and its sign as it was shown.
struct Shown {
    QString text;
    Sign sign = Sign::kNone;
};
Shown BoxAfter(size_t before) {
    Shown shown;
    if (g_rig->boxes.size() > before) {
        shown.text = g_rig->boxes[before];
        shown.sign = SignIn(g_rig->boxAreas.at(before));
    }
    return shown;
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The umask of the operator's session while it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : m_before(umask(mask)) {}
    ~Umask() { umask(m_before); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_before;
};

CGPSExport* OpenGpsExport() {
    EnsurePlaying();
    Click(Bar(CDlgCtrlBar::IDC_BTN_GPS));
    CGPSExport* exporter = nullptr;
    Wait([&] { return (exporter = ShownWindow<CGPSExport>()) != nullptr; });
    if (exporter) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(exporter, 10000));
    }
    return exporter;
}

void FailureRows(std::vector<Row>* rows) {
    rows->push_back(
        {"GpsExport_FullDisk",
         "the export says it failed, with the file and why, under the warning sign; the bar "
         "does not claim 100 % and no output file is named",
         [] {
             FullDisk disk;
             if (!disk.Full())
                 GTEST_SKIP() << "no full file system can be mounted here";
             CGPSExport* exporter = OpenGpsExport();
             ASSERT_NE(exporter, nullptr);
             const QString before = CSetting::Instance()->GetGpsDataPath(false);
             BrowseTo(exporter, disk.Folder());
             const size_t boxes = g_rig->boxes.size();
             Click(exporter->StartButton());
             EXPECT_TRUE(
                 Wait([&] { return g_rig->boxes.size() > boxes && !exporter->IsExporting(); }));
             const Shown box = BoxAfter(boxes);
             EXPECT_TRUE(box.text.startsWith(Text(CGpsExportJob::kTextWriteFailed)))
                 << box.text.toStdString();
             EXPECT_TRUE(box.text.contains(disk.Folder()) && box.text.contains(kNoSpace))
                 << box.text.toStdString();
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning));
             EXPECT_LT(exporter->Progress()->value(), 100);
             const auto* last =
                 static_cast<QLineEdit*>(exporter->Control(CDlgExportBase::IDC_EDIT_LAST));
             EXPECT_EQ(last->text(), QString()) << "it names a file that is not there";
             EXPECT_TRUE(disk.Files().isEmpty()) << disk.Files().join(", ").toStdString();
             EXPECT_TRUE(WaitForScreen("GpsExport_FullDisk_after", [&](const QImage& screen) {
                 return Painted(screen, exporter);
             }));
             // The folder dialog offers folders that exist.
             QDir().mkpath(before);
             BrowseTo(exporter, before);
             Dismiss(exporter);
         }});
    rows->push_back(
        {"ChannelMenu_SaveCopy_FullDisk",
         "the copy says it could not be copied, with the file and why, under the warning sign", [] {
             FullDisk disk;
             if (!disk.Full())
                 GTEST_SKIP() << "no full file system can be mounted here";
             HoldRecording(kAnyRecording);
             const QString target = disk.Folder() + QStringLiteral("copy.bin");
             FileDialogAnswer answer(target);
             const size_t boxes = g_rig->boxes.size();
             EXPECT_TRUE(ChooseInWindow(0, kCmdCopyFirst));
             EXPECT_TRUE(answer.Wait(kRowWaitMs));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             const Shown box = BoxAfter(boxes);
             EXPECT_EQ(box.text.section(QLatin1Char('\n'), 0, 0), Text(20608));
             EXPECT_TRUE(box.text.contains(target + QStringLiteral(": ") + kNoSpace))
                 << box.text.toStdString();
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning));
             EXPECT_FALSE(QFileInfo::exists(target));
         }});
}

void OutputRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Convert_NamesAndUmask",
         "each channel's file names its channel, appears whole under that name and follows the "
         "umask (002: rw-rw-r--, not a fixed rw-r--r--); the end is told under the information "
         "sign",
         [] {
             EnsurePlaying();
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
             CDlgConvert* convert = nullptr;
             ASSERT_TRUE(Wait([&] { return (convert = ShownWindow<CDlgConvert>()) != nullptr; }));
             ASSERT_TRUE(WaitForScreen("Convert_NamesAndUmask_dialog", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
             // Two channels, the first and the third.
             CheckOnly(convert->List(), {0, 2});
             const QDir output(CSetting::Instance()->GetOutputPath(false));
             const QStringList before = output.entryList(QDir::Files);
             const size_t boxes = g_rig->boxes.size();
             {
                 Umask mask(002);
                 Click(convert->StartButton());
                 EXPECT_TRUE(
                     Wait([&] { return g_rig->boxes.size() > boxes && !convert->IsConverting(); }));
             }
             const Shown box = BoxAfter(boxes);
             EXPECT_EQ(box.text, Text(11082));
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kInformation));
             QStringList made = output.entryList(QDir::Files);
             for (const QString& name : before)
                 made.removeAll(name);
             made.sort();
             ASSERT_EQ(made.size(), 2) << made.join(", ").toStdString();
             EXPECT_TRUE(made[0].endsWith(QStringLiteral("_CH1.avi"))) << made[0].toStdString();
             EXPECT_TRUE(made[1].endsWith(QStringLiteral("_CH3.avi"))) << made[1].toStdString();
             for (const QString& name : made) {
                 EXPECT_FALSE(name.contains(QStringLiteral("-partial"))) << name.toStdString();
                 EXPECT_EQ(ModeOf(output.filePath(name)), 0664u) << name.toStdString();
             }
             EXPECT_EQ(convert->LastOutput(), output.filePath(made[1]));
             Dismiss(convert);
         }});
    rows->push_back(
        {"GpsExport_Umask",
         "the GPS export's file follows the umask (027: rw-r-----) and is named after the "
         "recording",
         [] {
             CGPSExport* exporter = OpenGpsExport();
             ASSERT_NE(exporter, nullptr);
             const size_t boxes = g_rig->boxes.size();
             {
                 Umask mask(027);
                 Click(exporter->StartButton());
                 EXPECT_TRUE(
                     Wait([&] { return g_rig->boxes.size() > boxes && !exporter->IsExporting(); }));
             }
             EXPECT_EQ(BoxAfter(boxes).text, Text(11082));
             const QString written = exporter->LastOutput();
             ASSERT_TRUE(QFileInfo::exists(written)) << written.toStdString();
             EXPECT_EQ(ModeOf(written), 0640u) << written.toStdString();
             EXPECT_FALSE(QFileInfo(written).fileName().contains(QStringLiteral(".grec")))
                 << written.toStdString();
             Dismiss(exporter);
         }});
}

void CaptureRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Capture_ChosenWindow",
         "window 6 chosen with a click, the capture button saves window 6's picture as JPEG: "
         "the same frame of the same channel the window shows, no other window's",
         [] {
             HoldPictures();
             if (::testing::Test::HasFatalFailure())
                 return;
             constexpr int kChosen = 5;
             CWndView* picture = Video()->GetChannelWnd(kChosen)->GetPictureWindow();
             testsupport::ScreenClick(picture);
             ASSERT_TRUE(Wait([] { return Video()->GetSelectedWindow() == kChosen; }))
                 << "the click did not choose window " << kChosen + 1;
             // What the windows show once the choice is drawn: the chosen one's frame around.
             QImage screen;
             ASSERT_TRUE(WaitForScreen("Capture_ChosenWindow_chosen", [&](const QImage& now) {
                 screen = now;
                 return AllPicturesShown(now);
             }));
             const PictureMarks shown = ReadMarks(PictureIn(screen, kChosen));
             const std::array<int, kWindows> tags = TagsShown(screen);
             ASSERT_GE(shown.frame, 0);
             const QString folder = NewFolder(QStringLiteral("capture_chosen"));
             const QString path = QDir(folder).filePath(QStringLiteral("chosen.jpg"));
             const size_t boxes = g_rig->boxes.size();
             FileDialogAnswer answer(path);
             Click(Bar(CDlgCtrlBar::IDC_BTN_CAPTURE));
             ASSERT_TRUE(answer.Wait(kRowWaitMs)) << "no save dialog was answered";
             QImage saved;
             ASSERT_TRUE(Wait([&] { return saved.load(path, "JPG"); }))
                 << "no picture was saved at " << path.toStdString();
             EXPECT_EQ(g_rig->boxes.size(), boxes) << g_rig->boxes.back().toStdString();
             const PictureMarks captured = ReadMarks(saved.convertToFormat(QImage::Format_RGB32));
             EXPECT_EQ(captured.tag, shown.tag)
                 << "the picture is not of the chosen window's channel";
             EXPECT_EQ(captured.frame, shown.frame)
                 << "the picture is not the frame the window shows";
             for (int w = 0; w < kWindows; ++w) {
                 if (w != kChosen) {
                     EXPECT_NE(captured.tag, tags[size_t(w)])
                         << "the picture is window " << w + 1 << "'s";
                 }
             }
             // Window 1 is chosen again for the next rows.
             testsupport::ScreenClick(Video()->GetChannelWnd(0)->GetPictureWindow());
             EXPECT_TRUE(Wait([] { return Video()->GetSelectedWindow() == 0; }));
         }});
}

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    FailureRows(&rows);
    OutputRows(&rows);
    CaptureRows(&rows);
    return rows;
}
