// The GPS export dialog as the operator uses it, on the X server of the test run: the types
// it offers, its checks with their messages and focus, exports one channel at a time and all
// in one through the export library and the recording plug-ins, closing while it exports,
// the folder picker and the file manager, and screenshots idle and exporting.

#include "GPSExport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "BrowseFolder.h"
#include "CxTextButton.h"
#include "FileManagerOpen.h"
#include "FormatRegistry.h"
#include "GpsExportPlan.h"
#include "Language.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "RunProgram.h"
#include "ScopedXdgHome.h"
#include "ScriptDrive.h"
#include "ScriptRecording.h"
#include "Setting.h"
#include "TestSupport.h"
#include "TrackoutLibrary.h"
#include "WorkbookDriver.h"

namespace {

using scriptrec::ScriptRecording;
using testsupport::TempDir;

// Plug-in key passed with every script-recording group given to SetFileGroup; the AVI-family test
// in this file passes its own key instead.
constexpr char kScriptKey[] = "libsorvat_kvscript.so";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Counts lines with getline, so a last line without a newline still counts, and a missing or
// unreadable file gives 0 because the stream fails at once; the checks below expect one header
// line plus one line per exported fix.
int LineCount(const QString& path) {
    std::ifstream in(path.toStdString());
    std::string line;
    int lines = 0;
    while (std::getline(in, line))
        ++lines;
    return lines;
}

// Each test gets a fresh settings object, a home folder of its own under which the GPS folder
// lies, a temporary folder for recordings, and handlers that record message boxes and file-manager
// requests instead of showing anything.
class GpsExportDialog : public testing::Test {
protected:
    void SetUp() override {
        // An assertion in SetUp ends the test here, printing the library's load error, so no test
        // runs against an unloaded export library.
        ASSERT_TRUE(trackouttest::TrackoutLibrary::Get().ok())
            << trackouttest::TrackoutLibrary::Get().error();
        // Releasing first drops whatever an earlier test left in the settings singleton; the next
        // Instance call builds a new one that loads from the binaries' folder.
        CSetting::Release();
        CSetting* setting = CSetting::Instance();
        setting->SetExecutablePath(Q(testsupport::BinDir() + "korvane"));
        setting->Load({QStringLiteral("korvane")});
        CPathManager::Instance().Load(Q(testsupport::BinDir()));
        // Every box text is kept in order; only a box whose low four type bits say OK/Cancel gets
        // m_answer, any other gets IDOK, so a test steers just the confirmation boxes through
        // m_answer.
        SetMessageBoxHandler([this](const QString& text, unsigned type, QWidget*) {
            m_boxes.push_back(text);
            return (type & 0xF) == MB_OKCANCEL ? m_answer : static_cast<int>(IDOK);
        });
        // Records each request and reports it as carried out, so no file manager is started during
        // the run.
        SetFileManagerHandler([this](FileManagerAction action, const QString& path) {
            m_shown.push_back({action, path});
            return true;
        });
        // Built after both handlers are set, so anything the constructor shows is already
        // captured.
        m_dialog =
            std::make_unique<CGPSExport>(nullptr, trackouttest::TrackoutLibrary::Get().Calls());
    }
    // The dialog goes first, while the handlers that capture this fixture are still installed; the
    // handlers are cleared only afterwards, and the settings singleton is released last.
    void TearDown() override {
        m_dialog.reset();
        SetMessageBoxHandler({});
        SetFileManagerHandler({});
        // Cleared here as well, since a test may install a browse handler that captures its own
        // locals.
        SetBrowseFolderHandler({});
        CSetting::Release();
    }

    // Looks the message up by number in the loaded language, so the expectations follow whatever
    // language the settings chose.
    QString Text(int number) { return CLanguage::Instance()->GetString(number); }
    // The dialog's default output folder, with its trailing separator, under the test's own home
    // folder.
    QString GpsFolder() { return Q(m_home.Data()) + "korvane/GPSDATA/"; }

    // A script recording with a fix every second; `slow` makes each block's read take 20 ms.
    std::string Write(const std::string& name, int seconds, bool slow = false,
                      int32_t openResult = 0) {
        // EXPECT rather than ASSERT: a failed write marks the test failed but the path is still
        // returned. A nonzero openResult makes opening the recording fail with that code.
        const std::string path = m_files.file(name);
        EXPECT_TRUE(
            scriptdrive::Write(path, seconds, slow ? uint32_t{scriptrec::kSlow} : 0u, openResult));
        return path;
    }
    static FileGroupRecord Group(const std::vector<std::string>& paths, int durationMs) {
        return scriptdrive::Group(paths, durationMs);
    }

    // findData returns -1 for a type the combo does not offer, and index -1 clears the selection,
    // so the assertion fails instead of a test exporting some other type.
    void ChooseType(CGpsExportJob::Type type) {
        QComboBox* combo = m_dialog->Combo();
        combo->setCurrentIndex(combo->findData(static_cast<int>(type)));
        ASSERT_EQ(combo->currentData().toInt(), static_cast<int>(type));
    }
    // Goes straight to the dialog's command handler, the same path a button press takes, so it
    // works on a dialog that is not shown.
    void Click(int id) { m_dialog->OnCommand(id); }
    // Runs the event loop for up to 60 s, which lets the export's notifications be handled;
    // returns false on timeout so the caller can assert on it.
    bool WaitForBoxes(size_t count) {
        return QTest::qWaitFor([&] { return m_boxes.size() >= count; }, 60000);
    }
    // True only when all five controls are enabled; the tests use it to check that a refused
    // start, a finish or a stop leaves the dialog idle.
    bool ControlsEnabled() {
        for (int id : {CDlgExportBase::IDC_BTN_BROWSE, CDlgExportBase::IDC_PICKER_START,
                       CDlgExportBase::IDC_PICKER_END, CDlgExportBase::IDC_COMBO,
                       CDlgExportBase::IDC_CHECK_ALL_IN_ONE})
            if (!m_dialog->Control(id)->isEnabled())
                return false;
        return true;
    }

    // Declared first, so it is built before the dialog, and the home folder it sets covers the
    // whole test.
    testsupport::ScopedXdgHome m_home;
    TempDir m_files;
    std::unique_ptr<CGPSExport> m_dialog;
    std::vector<QString> m_boxes;
    std::vector<std::pair<FileManagerAction, QString>> m_shown;
    // IDOK unless a test changes it; read only for OK/Cancel boxes.
    int m_answer = IDOK;
};

// The workbook entry depends on the workbook driver being loadable; every other entry is always
// offered, and the first entry starts selected.
TEST_F(GpsExportDialog, OffersTheWorkbookOnlyWithItsLayer) {
    const QStringList all = {"TXT----GPS", "TXT----SENSOR", "KML----GPS", "EXCEL----GPS,SENSOR"};
    QStringList shown;
    for (int i = 0; i < m_dialog->Combo()->count(); ++i)
        shown << m_dialog->Combo()->itemText(i);
    EXPECT_EQ(shown, all);
    EXPECT_EQ(m_dialog->Combo()->currentIndex(), 0);

    TempDir empty;
    // A file name inside an empty folder loads no driver; the real one is loaded again right after
    // the second dialog is built, so later code sees the driver.
    CWorkbookDriver::Instance().Load(empty.file("libxlsxodbc.so"));
    CGPSExport without(nullptr, trackouttest::TrackoutLibrary::Get().Calls());
    CWorkbookDriver::Instance().Load(testsupport::BinDir() + "libxlsxodbc.so");
    shown.clear();
    for (int i = 0; i < without.Combo()->count(); ++i)
        shown << without.Combo()->itemText(i);
    EXPECT_EQ(shown, all.mid(0, 3));
}

TEST_F(GpsExportDialog, ShowsTheRecordingItsSpanAndChannels) {
    // The channel files are never written: the list, the checked rows and the span come from the
    // group record alone.
    m_dialog->SetFileGroup(Group({m_files.file("ch1.kvs"), m_files.file("ch2.kvs")}, 90500),
                           kScriptKey);
    QTreeWidget* list = m_dialog->List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The row number is shown with a leading space; every row starts checked.
    EXPECT_EQ(list->topLevelItem(1)->text(0), " 2");
    EXPECT_EQ(list->topLevelItem(1)->text(1), Q(m_files.file("ch2.kvs")));
    EXPECT_EQ(m_dialog->CheckedRows(), (std::vector<int>{0, 1}));
    auto* span = static_cast<QLabel*>(m_dialog->Control(CDlgExportBase::IDC_STATIC_SPAN));
    // 90.5 s: the length in whole seconds as the control bar gives it, rounded half up.
    EXPECT_EQ(span->text(), "2024-05-04 14:08:00 - 14:09:31");
    // The pickers start at the span the label shows, start and rounded end.
    EXPECT_EQ(m_dialog->StartPicker()->dateTime(),
              QDateTime(QDate(2024, 5, 4), QTime(14, 8, 0), Qt::UTC));
    EXPECT_EQ(m_dialog->EndPicker()->dateTime(),
              QDateTime(QDate(2024, 5, 4), QTime(14, 9, 31), Qt::UTC));
}

// One row of the check table: which channel is unchecked, the span in seconds from the file's
// start, the expected message and the control expected to hold the focus.
struct CheckCase {
    const char* name;
    bool noChannel;
    int startSeconds;  // from the file's start
    int endSeconds;
    int text;   // 0: the export starts
    int focus;  // control id holding the focus after the message
};
// Lets gtest print the case by its name instead of the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class GpsExportChecks : public GpsExportDialog, public testing::WithParamInterface<CheckCase> {};

TEST_P(GpsExportChecks, SayWhatIsWrongAndKeepTheDialogIdle) {
    const CheckCase& c = GetParam();
    const std::string path = Write("a.kvs", 6);
    m_dialog->SetFileGroup(Group({path}, 6000), kScriptKey);
    // Shown and exposed so that focusWidget reflects where the dialog put the focus after its
    // message.
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    if (c.noChannel)
        m_dialog->List()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    m_dialog->StartPicker()->setDateTime(m_dialog->FileStart().addSecs(c.startSeconds));
    m_dialog->EndPicker()->setDateTime(m_dialog->FileStart().addSecs(c.endSeconds));
    Click(CDlgExportBase::IDC_BTN_START);
    // A zero text means the checks pass; a short recording may already be done when Click returns,
    // hence either state is accepted before waiting for the finish box.
    if (c.text == 0) {
        EXPECT_TRUE(m_dialog->IsExporting() || !m_boxes.empty());
        ASSERT_TRUE(WaitForBoxes(1));
        EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11082)}));
        return;
    }
    // A refused start shows exactly one message, starts nothing and leaves every control enabled.
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(c.text)}));
    EXPECT_FALSE(m_dialog->IsExporting());
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_EQ(m_dialog->focusWidget(), m_dialog->Control(c.focus));
}

// The recording is 6 s long: an end at 7 or a start at -1 falls outside it, and both span errors
// put the focus on the start picker, while an end equal to the start is accepted and exports.
INSTANTIATE_TEST_SUITE_P(
    Cases, GpsExportChecks,
    testing::Values(
        CheckCase{"NoChannel", true, 0, 6, 11088, CDlgExportBase::IDC_LIST},
        CheckCase{"StartAfterEnd", false, 3, 2, 11092, CDlgExportBase::IDC_PICKER_START},
        CheckCase{"StartBeforeFile", false, -1, 2, 11092, CDlgExportBase::IDC_PICKER_START},
        CheckCase{"EndAfterFile", false, 0, 7, 11092, CDlgExportBase::IDC_PICKER_START},
        CheckCase{"StartEqualsEnd", false, 2, 2, 0, 0}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// A time the operator types counts as the picker shows it: a recording of 6.5 s ends 7 s after
// its start, as the control bar gives its length, and an end typed 3 s earlier counts to the
// fourth second as shown, nothing hidden in it lengthening or shortening the span.
TEST_F(GpsExportDialog, ATypedEndCountsTheSecondsItShows) {
    const std::string path = Write("a.kvs", 6);
    // The group says 6500 ms although fixes are written for 6 s only.
    m_dialog->SetFileGroup(Group({path}, 6500), kScriptKey);
    ChooseType(CGpsExportJob::kTypeGpsText);
    EXPECT_EQ(m_dialog->EndPicker()->text(),
              m_dialog->FileStart().addSecs(7).toString(m_dialog->EndPicker()->displayFormat()));
    // Typing the seconds changes them alone: the picker keeps the rest of the time it held.
    m_dialog->EndPicker()->setDateTime(m_dialog->EndPicker()->dateTime().addSecs(-3));
    EXPECT_EQ(m_dialog->EndPicker()->text(),
              m_dialog->FileStart().addSecs(4).toString(m_dialog->EndPicker()->displayFormat()));
    Click(CDlgExportBase::IDC_BTN_START);
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11082)}));
    EXPECT_EQ(LineCount(m_dialog->LastOutput()), 1 + 5);  // the fixes of seconds 0 to 4
}

// With all-in-one off, each checked channel gets its own file, yet the operator sees a single
// finish message.
TEST_F(GpsExportDialog, ThreeChannelsOneAtATimeGiveThreeFilesAndOneFinish) {
    const std::vector<std::string> paths = {Write("c1.kvs", 4), Write("c2.kvs", 4),
                                            Write("c3.kvs", 4)};
    m_dialog->SetFileGroup(Group(paths, 4000), kScriptKey);
    m_dialog->AllInOneBox()->setChecked(false);
    ChooseType(CGpsExportJob::kTypeGpsText);
    Click(CDlgExportBase::IDC_BTN_START);
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11082)}));
    QTest::qWait(200);  // nothing more comes
    EXPECT_EQ(m_boxes.size(), 1u);
    const QStringList files = QDir(GpsFolder()).entryList(QDir::Files, QDir::Name);
    // Each output is named after its recording with a _gps.txt suffix in the GPS folder.
    EXPECT_EQ(files, (QStringList{"c1_gps.txt", "c2_gps.txt", "c3_gps.txt"}));
    for (const QString& file : files)
        EXPECT_EQ(LineCount(GpsFolder() + file), 1 + 4) << file.toStdString();
    // The last output is the file of the last channel exported.
    EXPECT_EQ(m_dialog->LastOutput(), GpsFolder() + "c3_gps.txt");
    EXPECT_EQ(m_dialog->Progress()->value(), 100);
    EXPECT_FALSE(m_dialog->IsExporting());
    EXPECT_TRUE(ControlsEnabled());
    // The start button goes back to its idle caption; while exporting it shows the caption checked
    // in the next test.
    EXPECT_EQ(m_dialog->StartButton()->GetText(), Text(11009));
}

TEST_F(GpsExportDialog, WhileExportingTheControlsWaitAndClosingAsksFirst) {
    // 200 slow seconds keep the export running through all the checks below.
    const std::string path = Write("long.kvs", 200, true);
    m_dialog->SetFileGroup(Group({path}, 200000), kScriptKey);
    ChooseType(CGpsExportJob::kTypeKml);
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    Click(CDlgExportBase::IDC_BTN_START);
    // Start returns with the export already running and the output name already chosen.
    ASSERT_TRUE(m_dialog->IsExporting());
    EXPECT_EQ(m_dialog->StartButton()->GetText(), Text(11010));
    EXPECT_FALSE(m_dialog->Control(CDlgExportBase::IDC_BTN_BROWSE)->isEnabled());
    EXPECT_FALSE(m_dialog->Combo()->isEnabled());
    EXPECT_EQ(m_dialog->LastOutput(), GpsFolder() + "long.kml");
    // Another recording is refused while this one exports.
    m_dialog->SetFileGroup(Group({m_files.file("other.kvs")}, 3000), kScriptKey);
    EXPECT_EQ(m_dialog->List()->topLevelItem(0)->text(1), Q(path));
    // The screenshot waits for the first progress so that it shows a moving bar.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dialog->Progress()->value() > 0; }, 30000));
    testsupport::SaveTestShot(m_dialog.get(), "gps-export-exporting");

    m_answer = IDCANCEL;  // Cancel keeps the dialog and the export
    m_dialog->close();
    // Closing while exporting asks first; with Cancel the only box is that question.
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11084)}));
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(m_dialog->IsExporting());

    m_answer = IDOK;  // OK stops it and hides the dialog
    m_dialog->close();
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_FALSE(m_dialog->IsExporting());
    EXPECT_TRUE(ControlsEnabled());
    // The file stopped half-way is a well-formed document, named as partial, and shown so.
    EXPECT_FALSE(QFile::exists(GpsFolder() + "long.kml"));
    EXPECT_EQ(m_dialog->LastOutput(), GpsFolder() + "long-partial.kml");
    testsupport::ProgramResult lint;
    // xmllint must be runnable; the assertion fails if it could not be started at all.
    ASSERT_TRUE(testsupport::RunProgram(
        {"xmllint", "--noout", (GpsFolder() + "long-partial.kml").toStdString()}, &lint));
    EXPECT_EQ(lint.exitCode, 0) << lint.err << lint.out;
    QTest::qWait(200);  // no late notification shows anything
    // Both boxes are the two close questions: a stopped export shows no finish message.
    EXPECT_EQ(m_boxes.size(), 2u);
}

TEST_F(GpsExportDialog, StopButtonEndsTheExport) {
    const std::string path = Write("stop.kvs", 200, true);
    m_dialog->SetFileGroup(Group({path}, 200000), kScriptKey);
    ChooseType(CGpsExportJob::kTypeWorkbook);
    Click(CDlgExportBase::IDC_BTN_START);
    ASSERT_TRUE(m_dialog->IsExporting());
    // A second press of the same button stops the export at once and shows no message.
    Click(CDlgExportBase::IDC_BTN_START);
    EXPECT_FALSE(m_dialog->IsExporting());
    EXPECT_TRUE(m_boxes.empty());
    // What was written is kept under a name that says it is partial, never the whole one's.
    EXPECT_FALSE(QFile::exists(GpsFolder() + "stop.xlsx"));
    EXPECT_TRUE(QFile::exists(GpsFolder() + "stop-partial.xlsx"));
    EXPECT_EQ(m_dialog->LastOutput(), GpsFolder() + "stop-partial.xlsx");
    // The note under the last output states, in parentheses, that the file holds a stopped export.
    EXPECT_EQ(static_cast<QLabel*>(m_dialog->Control(CDlgExportBase::IDC_STATIC_LAST_NOTE))->text(),
              "(" + Text(CGpsExportJob::kTextStoppedHolds) + ")");
}

TEST_F(GpsExportDialog, PasswordRecordingSaysSo) {
    // An open result of 2 from the script recording gives the password message, checked before any
    // export starts.
    m_dialog->SetFileGroup(Group({Write("locked.kvs", 3, false, 2)}, 3000), kScriptKey);
    Click(CDlgExportBase::IDC_BTN_START);
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(CGpsExportJob::kTextPassword)}));
    EXPECT_FALSE(m_dialog->IsExporting());
}

TEST_F(GpsExportDialog, BrowseStoresTheChosenFolder) {
    const TempDir chosen;
    std::vector<QString> starts;
    // The picker is expected to be titled with message 10101 and owned by the dialog; the first
    // call answers empty, as a cancel does, the second with the folder's path short of its last
    // character.
    SetBrowseFolderHandler([&](const QString& initial, const QString& title, QWidget* owner) {
        starts.push_back(initial);
        EXPECT_EQ(title, Text(10101));
        EXPECT_EQ(owner, m_dialog.get());
        return starts.size() == 1 ? QString() : Q(chosen.path()).chopped(1);
    });
    auto* edit = static_cast<QLineEdit*>(m_dialog->Control(CDlgExportBase::IDC_EDIT_FOLDER));
    m_dialog->show();
    EXPECT_EQ(edit->text(), GpsFolder());
    // The GPS folder is not made yet: the picker starts at the program's folder; a cancel
    // changes nothing.
    Click(CDlgExportBase::IDC_BTN_BROWSE);
    EXPECT_EQ(starts.back(), CSetting::Instance()->GetAppPath());
    EXPECT_EQ(edit->text(), GpsFolder());
    Click(CDlgExportBase::IDC_BTN_BROWSE);
    // The edit and the stored setting are expected to hold the chosen folder's whole path.
    EXPECT_EQ(edit->text(), Q(chosen.path()));
    EXPECT_EQ(CSetting::Instance()->GetGpsDataPath(false), Q(chosen.path()));
    // Releasing and reloading shows the folder was written to the settings file, not only kept in
    // memory.
    CSetting::Release();  // kept in the settings file
    CSetting::Instance()->Load({QStringLiteral("korvane")});
    EXPECT_EQ(CSetting::Instance()->GetGpsDataPath(false), Q(chosen.path()));
}

TEST_F(GpsExportDialog, FoldersAndFilesOpenInTheFileManager) {
    const std::string path = Write("shown.kvs", 3);
    m_dialog->SetFileGroup(Group({path}, 3000), kScriptKey);
    // Before any export there is no last output, so this asks the file manager for nothing.
    Click(CDlgExportBase::IDC_BTN_SHOW_LAST);  // no output yet: nothing
    EXPECT_TRUE(m_shown.empty());
    Click(CDlgExportBase::IDC_BTN_OPEN_FOLDER);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0], std::make_pair(FileManagerAction::kOpenFolder, GpsFolder()));
    // Double-clicking a row asks the file manager to select that channel's recording; a row that
    // does not exist asks nothing.
    m_dialog->OnListDoubleClick(0);
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[1], std::make_pair(FileManagerAction::kSelectFile, Q(path)));
    m_dialog->OnListDoubleClick(5);
    EXPECT_EQ(m_shown.size(), 2u);
    // The default type, the first combo entry, names the output after the recording with _gps.txt.
    Click(CDlgExportBase::IDC_BTN_START);
    ASSERT_TRUE(WaitForBoxes(1));
    Click(CDlgExportBase::IDC_BTN_SHOW_LAST);
    ASSERT_EQ(m_shown.size(), 3u);
    EXPECT_EQ(m_shown[2],
              std::make_pair(FileManagerAction::kSelectFile, GpsFolder() + "shown_gps.txt"));
}

// A real road: an AVI-family recording of two channels through the real plug-in into one KML
// file, which xmllint accepts, with a placemark per fix of the span.
TEST_F(GpsExportDialog, RoadIntoKml) {
    const RecordingPlan plan = scriptdrive::AspenPlan();
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(scriptdrive::WriteAspen(m_files.file("card"), plan, &files, &error)) << error;
    // The digest taken before the export is compared after it, proving the export leaves the
    // recording unchanged.
    const uint64_t digest = testsupport::FileDigest(files[0]);
    FileGroupRecord group = Group(files, plan.durationMs);
    // The plan's own start replaces the one the group helper sets, so the span below lines up with
    // the written fixes.
    group.start = plan.start;
    m_dialog->SetFileGroup(group, "libsorvat_aspen.so");
    ChooseType(CGpsExportJob::kTypeKml);
    // Seconds 2 to 6 from the file's start, both ends included.
    m_dialog->StartPicker()->setDateTime(m_dialog->FileStart().addSecs(2));
    m_dialog->EndPicker()->setDateTime(m_dialog->FileStart().addSecs(6));
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    Click(CDlgExportBase::IDC_BTN_START);
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11082)}));
    const QString kml = m_dialog->LastOutput();
    ASSERT_TRUE(kml.endsWith(".kml"));
    testsupport::ProgramResult lint;
    ASSERT_TRUE(testsupport::RunProgram({"xmllint", "--noout", kml.toStdString()}, &lint));
    EXPECT_EQ(lint.exitCode, 0) << lint.err << lint.out;
    QFile file(kml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("<Placemark>"), 1 + 5);  // the track and fixes 2 to 6
    EXPECT_EQ(testsupport::FileDigest(files[0]), digest);
    // The screen shows the idle dialog once it has been drawn again.
    m_dialog->repaint();
    // The short wait lets the repaint reach the screen before the shot is taken.
    QTest::qWait(100);
    testsupport::SaveTestShot(m_dialog.get(), "gps-export-idle");
}

}  // namespace
