// The operator's acceptance table of the outputs: what a failed export, copy or conversion says
// and how its box looks, the names of what is written and the permissions it gets (see
// AcceptanceTable.h for how a table runs).
//
// A full disk is a small tmpfs filled to its last byte, mounted in the table's own mount
// namespace; where none can be made, the rows that need one report themselves skipped.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AcceptanceTable.h"
#include "AppMessageBox.h"
#include "BrowseFolder.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgCtrlBar.h"
#include "DlgVideo.h"
#include "GPSExport.h"
#include "GpsExportJob.h"
#include "PermissionOverride.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "Setting.h"
#include "SmallDisk.h"
#include "WndVideo.h"

using namespace acceptance;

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

// A file system that takes not one more byte (or only `room` bytes more, or none at all when
// read-only), at a folder of the table's home; unmounted when the object goes.
class FullDisk {
public:
    explicit FullDisk(testsupport::SmallDisk::Options options = {})
        : m_root(g_rig->home + "/full" + std::to_string(++s_count)) {
        if (g_rig->ownMounts)
            m_disk = std::make_unique<testsupport::SmallDisk>(m_root, options);
    }

    bool Full() const { return m_disk && m_disk->Ready(); }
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
    std::unique_ptr<testsupport::SmallDisk> m_disk;
};

// The folder the operator picks with a dialog's browse button.
void BrowseTo(QWidget* button, const QString& folder) {
    SetBrowseFolderHandler([folder](const QString&, const QString&, QWidget*) { return folder; });
    Click(button);
    SetBrowseFolderHandler({});
}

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
             BrowseTo(exporter->Control(CDlgExportBase::IDC_BTN_BROWSE), disk.Folder());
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
             BrowseTo(exporter->Control(CDlgExportBase::IDC_BTN_BROWSE), before);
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
             for (int row = 0; row < convert->List()->topLevelItemCount(); ++row) {
                 convert->List()->topLevelItem(row)->setCheckState(
                     0, row == 0 || row == 2 ? Qt::Checked : Qt::Unchecked);
             }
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

// ---- failures with their file and reason, under the warning sign, in order ----------------

// A folder of the table's home the operator may not write to. Root passes over permissions:
// the row's thread gives up that right while `NoOverride` lives.
QString ReadOnlyFolder(const char* name) {
    const QString folder = QDir::cleanPath(QString::fromStdString(g_rig->home) + QLatin1Char('/') +
                                           QLatin1String(name)) +
                           QLatin1Char('/');
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    return folder;
}
using NoOverride = testsupport::NoPermissionOverride;

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The box shown after `before` boxes holds `text` and shows the warning sign.
void ExpectFailureBox(size_t before, const QString& text) {
    const Shown box = BoxAfter(before);
    EXPECT_EQ(box.text.toStdString(), text.toStdString());
    EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning)) << box.text.toStdString();
}

// The capture button's picture, saved as `target`, cannot be written: the box names the file
// and why, under the warning sign, and nothing is left in the folder.
void CaptureCannotBeSaved(const QString& target, const char* why) {
    HoldRecording(kAnyRecording);
    const QString folder = QFileInfo(target).path();
    FileDialogAnswer answer(target);
    const size_t boxes = g_rig->boxes.size();
    testsupport::ScreenClick(Bar(CDlgCtrlBar::IDC_BTN_CAPTURE));
    EXPECT_TRUE(answer.Wait(kRowWaitMs)) << "the save dialog did not open";
    EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
    EXPECT_EQ(g_rig->boxes.size(), boxes + 1);
    ExpectFailureBox(boxes, Text(93001) + QLatin1Char('\n') + target + QStringLiteral(": ") +
                                QLatin1String(why));
    EXPECT_TRUE(FilesIn(folder).isEmpty()) << FilesIn(folder).join(", ").toStdString();
}

// The conversion dialog of the playing recording, shown.
CDlgConvert* OpenConvert() {
    EnsurePlaying();
    testsupport::ScreenClick(Bar(CDlgCtrlBar::IDC_BTN_AVI));
    CDlgConvert* convert = nullptr;
    EXPECT_TRUE(Wait([&] { return (convert = ShownWindow<CDlgConvert>()) != nullptr; }));
    if (convert) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(convert, 10000));
    }
    return convert;
}

// The list's rows `checked` ticked and every other row not, each changed with a click on its
// box.
void CheckRows(QTreeWidget* list, const std::set<int>& checked) {
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const Qt::CheckState wanted = checked.count(row) ? Qt::Checked : Qt::Unchecked;
        if (list->topLevelItem(row)->checkState(0) != wanted)
            ClickCheckBox(list, row);
        EXPECT_EQ(list->topLevelItem(row)->checkState(0), wanted) << "row " << row;
    }
}

// The name the conversion gives channel `slot`'s file of the shown recording, in `folder`:
// the source's name and the channel; `partial` names it as a file cut short.
QString ConvertedName(const QString& folder, int slot, bool partial) {
    const FileGroupCopy shown = acceptance::Shown();
    const QString stem = QFileInfo(PathOf(shown.group, slot)).completeBaseName();
    return folder + stem +
           QStringLiteral("_CH%1%2.avi")
               .arg(shown.group.channels[slot] + 1)
               .arg(partial ? QStringLiteral("-partial") : QString());
}

// The entry of a combo box chosen as the operator does: its list opened with a click, the
// mouse moved onto the entry and the entry clicked.
void ChooseInCombo(QComboBox* combo, int index) {
    ASSERT_GE(index, 0);
    testsupport::ScreenClick(combo);
    ASSERT_TRUE(Wait([&] { return combo->view()->isVisible(); }, 10000));
    const QRect entry = combo->view()->visualRect(combo->model()->index(index, 0));
    testsupport::ScreenMove(combo->view()->viewport(), entry.center());
    testsupport::ScreenClick(combo->view()->viewport(), entry.center());
    EXPECT_TRUE(Wait([&] { return !combo->view()->isVisible(); }, 10000));
    EXPECT_EQ(combo->currentIndex(), index);
}

// While it lives, the dialog writes into `folder`, chosen with its browse button; the folder
// it showed before is chosen again when it goes.
class BrowsedTo {
public:
    BrowsedTo(CDlgExportBase* dialog, const QString& folder)
        : m_browse(dialog->Control(CDlgExportBase::IDC_BTN_BROWSE)),
          m_before(
              static_cast<QLineEdit*>(dialog->Control(CDlgExportBase::IDC_EDIT_FOLDER))->text()) {
        BrowseTo(m_browse, folder);
    }
    ~BrowsedTo() { BrowseTo(m_browse, m_before); }
    BrowsedTo(const BrowsedTo&) = delete;
    BrowsedTo& operator=(const BrowsedTo&) = delete;

private:
    QWidget* m_browse;
    QString m_before;
};

// The list rows `checked` of the playing recording converted one by one into `folder`, until
// the conversion ended with `count` boxes: the index of the first of them.
size_t ConvertInto(const QString& folder, const std::set<int>& checked, size_t count) {
    const size_t first = g_rig->boxes.size();
    CDlgConvert* convert = OpenConvert();
    EXPECT_NE(convert, nullptr);
    if (!convert)
        return first;
    {
        BrowsedTo into(convert, folder);
        CheckRows(convert->List(), checked);
        testsupport::ScreenClick(convert->StartButton());
        EXPECT_TRUE(
            Wait([&] { return g_rig->boxes.size() >= first + count && !convert->IsConverting(); }));
        EXPECT_EQ(g_rig->boxes.size(), first + count);
    }
    Dismiss(convert);
    return first;
}

// The export started into `folder` (chosen with the browse button, and the folder before
// chosen again after) and ended with a box: that box.
Shown ExportInto(CGPSExport* exporter, const QString& folder) {
    BrowsedTo into(exporter, folder);
    const size_t boxes = g_rig->boxes.size();
    testsupport::ScreenClick(exporter->StartButton());
    EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes && !exporter->IsExporting(); }));
    return BoxAfter(boxes);
}

void ReasonRows(std::vector<Row>* rows) {
    rows->push_back({"Capture_FullDisk_SaysWhy",
                     "a picture the full disk refuses is reported with its file and why, under "
                     "the warning sign, and nothing is left",
                     [] {
                         FullDisk disk;
                         if (!disk.Full())
                             GTEST_SKIP() << "no full file system can be mounted here";
                         CaptureCannotBeSaved(disk.Folder() + QStringLiteral("capture.jpg"),
                                              kNoSpace);
                     }});
    rows->push_back({"Capture_ReadOnlyFolder_SaysWhy",
                     "a picture a read-only folder refuses is reported with its file and why, "
                     "under the warning sign, and nothing is left",
                     [] {
                         const QString folder = ReadOnlyFolder("locked-capture");
                         NoOverride noOverride;
                         CaptureCannotBeSaved(folder + QStringLiteral("capture.jpg"),
                                              "Permission denied");
                     }});
    rows->push_back(
        {"Convert_CannotStart_FullDisk",
         "a conversion that cannot start names the file it would have written and why, under "
         "the warning sign, and leaves nothing",
         [] {
             FullDisk disk;
             if (!disk.Full())
                 GTEST_SKIP() << "no full file system can be mounted here";
             const size_t box = ConvertInto(disk.Folder(), {1}, 1);
             ExpectFailureBox(box, Text(11094) + QLatin1Char('\n') +
                                       ConvertedName(disk.Folder(), 1, false) +
                                       QStringLiteral(": ") + kNoSpace);
             EXPECT_TRUE(disk.Files().isEmpty()) << disk.Files().join(", ").toStdString();
         }});
    rows->push_back(
        {"Convert_OneByOne_DiskFillsUp",
         "channel 1 that fills the disk is reported first, with its kept file and why; then "
         "channel 2 that cannot start, with its file and why; both under the warning sign",
         [] {
             testsupport::SmallDisk::Options nearlyFull;
             nearlyFull.size = 1024 * 1024;
             nearlyFull.room = 64 * 1024;
             FullDisk disk(nearlyFull);
             if (!disk.Full())
                 GTEST_SKIP() << "no small file system can be mounted here";
             const size_t box = ConvertInto(disk.Folder(), {0, 1}, 2);
             const QString kept = ConvertedName(disk.Folder(), 0, true);
             ExpectFailureBox(box, Text(CDlgConvert::kTextFilesNotWhole) + QLatin1Char('\n') +
                                       kept + QStringLiteral(": ") + kNoSpace);
             ExpectFailureBox(box + 1, Text(11094) + QLatin1Char('\n') +
                                           ConvertedName(disk.Folder(), 1, false) +
                                           QStringLiteral(": ") + kNoSpace);
             // What channel 1 wrote stays, under the name that says it is not whole.
             EXPECT_EQ(disk.Files(), QStringList{QFileInfo(kept).fileName()});
             EXPECT_GT(QFileInfo(kept).size(), 2048);
         }});
    rows->push_back(
        {"GpsExport_Workbook_FullDisk",
         "a workbook the full disk refuses says the export failed, with the file and why, under "
         "the warning sign, and keeps no file",
         [] {
             FullDisk disk;
             if (!disk.Full())
                 GTEST_SKIP() << "no full file system can be mounted here";
             CGPSExport* exporter = OpenGpsExport();
             ASSERT_NE(exporter, nullptr);
             const int workbook =
                 exporter->Combo()->findText(QStringLiteral("EXCEL"), Qt::MatchStartsWith);
             if (workbook < 0)
                 GTEST_SKIP() << "no workbook driver here";
             ChooseInCombo(exporter->Combo(), workbook);
             const Shown box = ExportInto(exporter, disk.Folder());
             EXPECT_TRUE(box.text.startsWith(Text(CGpsExportJob::kTextWriteFailed) +
                                             QLatin1Char('\n') + disk.Folder()))
                 << box.text.toStdString();
             EXPECT_TRUE(box.text.contains(QStringLiteral(".xlsx: ")) &&
                         box.text.endsWith(kNoSpace))
                 << box.text.toStdString();
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning));
             EXPECT_TRUE(disk.Files().isEmpty()) << disk.Files().join(", ").toStdString();
             ChooseInCombo(exporter->Combo(), 0);
             Dismiss(exporter);
         }});
    rows->push_back(
        {"ChannelMenu_DeleteQuestion_Warns",
         "the question before a channel's file is deleted names the file under the warning "
         "sign; Cancel keeps the file",
         [] {
             HoldRecording(kAnyRecording);
             const QString path = PathOf(acceptance::Shown().group, 0);
             ASSERT_TRUE(QFile::exists(path));
             g_rig->answers = {IDCANCEL};
             const size_t boxes = g_rig->boxes.size();
             EXPECT_TRUE(ChooseInWindow(0, kCmdDeleteFirst));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             const Shown box = BoxAfter(boxes);
             EXPECT_TRUE(box.text.contains(path) && box.text.endsWith(Text(20603)))
                 << box.text.toStdString();
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kWarning));
             QTest::qWait(kQuietMs);  // no result box may follow a Cancel
             EXPECT_EQ(g_rig->boxes.size(), boxes + 1);
             EXPECT_TRUE(QFile::exists(path));
         }});
    rows->push_back(
        {"ChannelMenu_SaveCopy_SaysWhereTo",
         "a copy that is saved says where to, under the information sign, and holds the "
         "channel's file",
         [] {
             HoldRecording(kAnyRecording);
             const QString source = PathOf(acceptance::Shown().group, 0);
             const QString target =
                 QString::fromStdString(g_rig->out) + QStringLiteral("/copy_where.bin");
             QFile::remove(target);
             FileDialogAnswer answer(target);
             const size_t boxes = g_rig->boxes.size();
             EXPECT_TRUE(ChooseInWindow(0, kCmdCopyFirst));
             EXPECT_TRUE(answer.Wait(kRowWaitMs));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             const Shown box = BoxAfter(boxes);
             EXPECT_EQ(box.text, Text(20607) + QLatin1Char('\n') + target);
             EXPECT_EQ(std::string(SignName(box.sign)), SignName(Sign::kInformation));
             EXPECT_FALSE(Digest(target).isEmpty());
             EXPECT_EQ(Digest(target), Digest(source));
         }});
}

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    FailureRows(&rows);
    OutputRows(&rows);
    ReasonRows(&rows);
    return rows;
}
