// Every way the operator saves a file from the player, tried in the running program on each
// kind of target: a new name, an existing name typed with and without its extension (the
// replace question answered yes and no), a read-only folder and a full file system. The
// program's own main routine runs in this process on an mkrec tree and is driven through its
// controls: the capture button, the picture sheet's Save and a channel window's "Save a
// copy", with the file dialog typed into and its replace question answered.
//
// Each row checks that an existing file is replaced only after a yes, that a failure says so
// and leaves nothing in the folder (neither the final name nor a temporary file), and that a
// saved file is one the outside tools accept (identify for pictures; a copy holds the
// recording's file byte for byte and ffprobe reads it).
//
// A conversion started by hand in the batch's own dialog and the batch's Start pressed meanwhile
// are tried too: the batch refuses, and every entry it calls converted has a whole file.
//
// The full file system is a small tmpfs in a mount namespace of the test's own when it can be
// mounted; where it cannot (a container), the rows limit the size of the files the process
// may write instead, so that every write past a few bytes fails as on a full disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "Calendar.h"
#include "ChannelCopyJob.h"
#include "ConvertedPictures.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgConvertBatch.h"
#include "DlgCtrlBar.h"
#include "DlgGetPicture.h"
#include "DlgPanelFile.h"
#include "DlgPreview.h"
#include "DlgPrintNotes.h"
#include "DlgVideo.h"
#include "ItemViewClicks.h"
#include "PermissionOverride.h"
#include "RowWatchdog.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "Setting.h"
#include "TestSupport.h"
#include "TressloApp.h"
#include "TressloDlg.h"
#include "WndCalendar.h"
#include "WndImg.h"
#include "WndPopoTitle.h"
#include "WndPreview.h"
#include "WndVideo.h"
#include "WndView.h"

namespace {

using programtest::Click;
using programtest::FileDialogAnswer;
using programtest::kWaitMs;
using programtest::Text;
using testsupport::ScreenClick;
using testsupport::ScreenDoubleClick;
using testsupport::ScreenKey;

constexpr int kQuietMs = 1000;
constexpr int kFps = 10;  // the tree's pictures a second
constexpr int kTextCaptureFailed = 93001;
constexpr int kTextSheetSaveFailed = 92902;
constexpr int kTextCopySaved = 20607;
constexpr int kTextCopyFailed = 20608;
const QByteArray kEarlierBytes = "an earlier file the operator keeps";

// What the rows share.
struct Rig {
    std::string tree;  // the recorder folder the program starts on
    QString out;       // one folder per row for the rows that save
    QString locked;    // a read-only folder
    QString full;      // a folder on a full file system
    bool fullIsTmpfs = false;
    std::vector<QString> boxes;  // the program's message boxes, answered OK
    int result = 1;
};
Rig* g_rig = nullptr;

CTressloDlg* Main() {
    return programtest::MainWindow();
}
CDlgVideo* Video() {
    return Main()->GetVideoView();
}
CCxTressloButton* Bar(int id) {
    return Video()->GetCtrlBar()->GetButton(id);
}
bool Wait(const std::function<bool()>& done, int ms = kWaitMs) {
    return QTest::qWaitFor(done, ms);
}

// ---- the table ------------------------------------------------------------------------------

enum class SavePath { kCapture, kSheetJpeg, kSheetBmp, kCopy };
enum class Target {
    kNewName,
    kExistingTypedYes,
    kExistingTypedNo,
    kExistingUntypedYes,
    kExistingUntypedNo,
    kReadOnlyFolder,
    kFullFilesystem,
};

struct SaveRow {
    SavePath path;
    Target target;
};

const char* PathName(SavePath p) {
    switch (p) {
        case SavePath::kCapture:
            return "CaptureJpeg";
        case SavePath::kSheetJpeg:
            return "PictureSheetJpeg";
        case SavePath::kSheetBmp:
            return "PictureSheetBmp";
        case SavePath::kCopy:
            return "SaveCopy";
    }
    return "";
}

const char* TargetName(Target t) {
    switch (t) {
        case Target::kNewName:
            return "NewName";
        case Target::kExistingTypedYes:
            return "ExistingWithExtension_Yes";
        case Target::kExistingTypedNo:
            return "ExistingWithExtension_No";
        case Target::kExistingUntypedYes:
            return "ExistingWithoutExtension_Yes";
        case Target::kExistingUntypedNo:
            return "ExistingWithoutExtension_No";
        case Target::kReadOnlyFolder:
            return "ReadOnlyFolder";
        case Target::kFullFilesystem:
            return "FullFilesystem";
    }
    return "";
}

std::string RowName(const SaveRow& row) {
    return std::string(PathName(row.path)) + "_" + TargetName(row.target);
}

std::ostream& operator<<(std::ostream& out, const SaveRow& row) {
    return out << RowName(row);
}

std::vector<SaveRow> Rows() {
    std::vector<SaveRow> rows;
    for (SavePath p :
         {SavePath::kCapture, SavePath::kSheetJpeg, SavePath::kSheetBmp, SavePath::kCopy}) {
        for (Target t : {Target::kNewName, Target::kExistingTypedYes, Target::kExistingTypedNo,
                         Target::kExistingUntypedYes, Target::kExistingUntypedNo,
                         Target::kReadOnlyFolder, Target::kFullFilesystem}) {
            // A copy's dialog takes any name: a name typed without an extension is saved as
            // typed and asks nothing, so one row of it says so.
            if (p == SavePath::kCopy && t == Target::kExistingUntypedNo)
                continue;
            rows.push_back({p, t});
        }
    }
    return rows;
}

// ---- bringing the program to a paused recording ---------------------------------------------

// The day of the tree is listed and its first recording plays.
void Play() {
    CTressloDlg* main = Main();
    main->ShowPanel(0);
    CWndCalendar* calendar = main->GetFilePanel()->GetCalendar();
    ASSERT_TRUE(
        Wait([&] { return programtest::Settled(main) && calendar->GetDates().size() == 1u; }));
    const DateEntry day = calendar->GetDates().front();
    CCalendar* grid = calendar->GetCalendar();
    if (main->Search().PlayList().empty())
        ScreenClick(grid, grid->DayBox(day.day).center());
    ASSERT_TRUE(
        Wait([&] { return programtest::Settled(main) && !main->Search().PlayList().empty(); }));
    CDlgPreview* preview = main->GetPreview();
    ASSERT_TRUE(Wait([&] { return !preview->GetPreviewPath(0).isEmpty(); }));
    ScreenDoubleClick(preview->Cell(0));
    ASSERT_TRUE(Wait([] { return Video()->IsPlayerOpen() && Video()->GetOpenChannelCount() > 0; }));
}

// A recording is open and paused, as the operator holds the picture to keep.
void EnsurePaused() {
    if (!Main()->GetVideoPanel()->isVisible() || !Video()->IsPlayerOpen())
        Play();
    ASSERT_TRUE(Video()->IsPlayerOpen());
    if (!Video()->GetPlayer().IsPaused())
        programtest::Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
    ASSERT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
}

// ---- the conditions of a row ------------------------------------------------------------------

// While it lives, every write of the process past a few bytes of a file fails with EFBIG, as
// on a full disk (the signal such a write raises is ignored).
class FileSizeLimit {
public:
    FileSizeLimit() {
        m_signal = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit small = m_old;
        small.rlim_cur = 64;
        m_set = setrlimit(RLIMIT_FSIZE, &small) == 0;
        EXPECT_TRUE(m_set) << "the file size limit cannot be set";
    }
    ~FileSizeLimit() {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    sighandler_t m_signal = SIG_DFL;
    bool m_set = false;
};

// The condition a row saves under, held from just before the operator's save until its end:
// write rights dropped for a read-only folder, a size limit when no full tmpfs is there.
class Condition {
public:
    explicit Condition(Target target) {
        if (target == Target::kReadOnlyFolder)
            m_noOverride = std::make_unique<testsupport::NoPermissionOverride>();
        if (target == Target::kFullFilesystem && !g_rig->fullIsTmpfs)
            m_limit = std::make_unique<FileSizeLimit>();
    }

private:
    std::unique_ptr<testsupport::NoPermissionOverride> m_noOverride;
    std::unique_ptr<FileSizeLimit> m_limit;
};

// The files in a folder, hidden ones included.
QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// ---- what one save does -----------------------------------------------------------------------

struct Outcome {
    std::vector<QString> boxes;  // the message boxes the save showed
    int questions = 0;           // the dialog's replace questions
    QString source;              // the file a copy was taken of
};

// The operator's save of `path`: brings the program to the place, then `answer` is set up,
// the save is pressed within `condition`, and the row waits for its end.
void Save(SavePath path, Target target, FileDialogAnswer* answer, Outcome* outcome) {
    const size_t boxes = g_rig->boxes.size();
    const auto ended = [&] {
        return answer->Answered() && !QApplication::activeModalWidget() &&
               !Main()->CopyJob()->IsRunning() && !Main()->CopyJob()->Progress();
    };
    EnsurePaused();
    if (path == SavePath::kCapture) {
        Condition condition(target);
        programtest::Click(Bar(CDlgCtrlBar::IDC_BTN_CAPTURE));
        EXPECT_TRUE(Wait(ended)) << "the capture did not end";
    } else if (path == SavePath::kCopy) {
        FileGroupCopy shown{};
        ASSERT_TRUE(Video()->GetShownGroup(&shown));
        outcome->source = QString::fromUtf8(shown.group.paths[0]);
        CWndVideo* window = Video()->GetChannelWnd(0);
        ASSERT_NE(window, nullptr);
        QWidget* picture = window->GetPictureWindow() && window->GetPictureWindow()->isVisible()
                               ? static_cast<QWidget*>(window->GetPictureWindow())
                               : window;
        Condition condition(target);
        programtest::MenuChoice choice(QString(), kCmdCopyFirst);
        ScreenClick(picture, picture->rect().center(), Qt::RightButton);
        EXPECT_TRUE(choice.Wait()) << "the channel window's menu did not open";
        EXPECT_TRUE(choice.Chosen())
            << "no save-a-copy item in " << choice.Items().join(", ").toStdString();
        EXPECT_TRUE(Wait(ended)) << "the copy did not end";
    } else {
        programtest::WhenShown<CDlgGetPicture> sheetShown([&](CDlgGetPicture* sheet) {
            ASSERT_TRUE(Wait([&] { return sheet->Notes() && sheet->Notes()->isVisible(); }));
            ScreenClick(sheet->PictureWindow(0));
            EXPECT_TRUE(Wait([&] { return sheet->GetChosen() == 0; }));
            {
                Condition condition(target);
                programtest::Click(sheet->Notes()->SaveButton());
                EXPECT_TRUE(Wait([&] {
                    return answer->Answered() && QApplication::activeModalWidget() == sheet;
                })) << "the picture's save did not end";
            }
            // Closed with its title's close button (no window has the keys once the file
            // dialog has gone).
            ScreenClick(sheet->GetTitle()->GetCloseButton());
            EXPECT_TRUE(Wait([&] { return !sheet->isVisible(); }));
        });
        programtest::Click(Bar(CDlgCtrlBar::IDC_BTN_REPORT));
        EXPECT_TRUE(sheetShown.Wait()) << "the picture sheet did not open";
    }
    // Nothing more comes of it.
    QTest::qWait(kQuietMs);
    outcome->boxes.assign(g_rig->boxes.begin() + static_cast<std::ptrdiff_t>(boxes),
                          g_rig->boxes.end());
    outcome->questions = answer->Questions();
}

QString Extension(SavePath path, const QString& source) {
    switch (path) {
        case SavePath::kCapture:
        case SavePath::kSheetJpeg:
            return QStringLiteral("jpg");
        case SavePath::kSheetBmp:
            return QStringLiteral("bmp");
        case SavePath::kCopy:
            return QFileInfo(source).suffix();
    }
    return QString();
}

// The texts the program says a save failed with, and a copy was saved with.
QString FailureText(SavePath path) {
    return Text(path == SavePath::kCapture ? kTextCaptureFailed
                : path == SavePath::kCopy  ? kTextCopyFailed
                                           : kTextSheetSaveFailed);
}

// True when the outside tool takes `file` for a picture of `format` ("JPEG", "BMP").
bool PictureOf(const QString& file, const QString& format) {
    const QString seen = programtest::ToolOutput(
        QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w"), file});
    const QStringList parts = seen.split(QLatin1Char(' '));
    return parts.size() == 2 && parts[0].startsWith(format) && parts[1].toInt() > 0;
}

// The saved file is whole: a picture identify reads, or a byte-for-byte copy ffprobe reads.
void ExpectWhole(SavePath path, const QString& file, const Outcome& outcome) {
    SCOPED_TRACE(file.toStdString());
    switch (path) {
        case SavePath::kCapture:
        case SavePath::kSheetJpeg:
            EXPECT_TRUE(PictureOf(file, QStringLiteral("JPEG")));
            break;
        case SavePath::kSheetBmp:
            EXPECT_TRUE(PictureOf(file, QStringLiteral("BMP")));
            break;
        case SavePath::kCopy: {
            const QByteArray digest = programtest::FileDigest(file);
            EXPECT_FALSE(digest.isEmpty());
            EXPECT_EQ(digest, programtest::FileDigest(outcome.source));
            EXPECT_FALSE(programtest::ToolOutput(QStringLiteral("ffprobe"),
                                                 {QStringLiteral("-v"), QStringLiteral("error"),
                                                  QStringLiteral("-show_entries"),
                                                  QStringLiteral("format=duration"), file})
                             .isEmpty());
            // Where the copy went, below the text that says it was copied.
            EXPECT_EQ(outcome.boxes,
                      std::vector<QString>{Text(kTextCopySaved) + QLatin1Char('\n') + file});
            return;
        }
    }
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.boxes.front().toStdString();
}

class SaveTable : public ::testing::TestWithParam<SaveRow> {
protected:
    void TearDown() override {
        // A failed row may leave a dialog open: it is closed, so the next row starts on the
        // main window.
        for (int i = 0; i < 5 && QApplication::activeModalWidget(); ++i) {
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
            QTest::qWait(100);
        }
        programtest::SaveTestShotOfScreen(
            QStringLiteral("save-table/%1").arg(QString::fromStdString(RowName(GetParam()))));
    }
};

TEST_P(SaveTable, Row) {
    ASSERT_NE(Main(), nullptr) << "the program made no main window";
    const SaveRow row = GetParam();
    const QString name = QString::fromStdString(RowName(row));
    QString folder = QDir(g_rig->out).filePath(name);
    if (row.target == Target::kReadOnlyFolder)
        folder = g_rig->locked;
    else if (row.target == Target::kFullFilesystem)
        folder = g_rig->full;
    else
        ASSERT_TRUE(QDir().mkpath(folder));

    // The copy's extension is its source's: the shown recording's first channel.
    EnsurePaused();
    FileGroupCopy shown{};
    ASSERT_TRUE(Video()->GetShownGroup(&shown));
    const QString extension = Extension(row.path, QString::fromUtf8(shown.group.paths[0]));
    const bool existing =
        row.target == Target::kExistingTypedYes || row.target == Target::kExistingTypedNo ||
        row.target == Target::kExistingUntypedYes || row.target == Target::kExistingUntypedNo;
    const bool typedBare =
        row.target == Target::kExistingUntypedYes || row.target == Target::kExistingUntypedNo;
    const QString base = QDir(folder).filePath(existing ? QStringLiteral("taken") : name);
    const QString final = base + QLatin1Char('.') + extension;
    if (existing) {
        ASSERT_TRUE(testsupport::WriteFileBytes(
            final.toStdString(), std::vector<uint8_t>(kEarlierBytes.begin(), kEarlierBytes.end())));
    }
    const QStringList before = FilesIn(folder);

    FileDialogAnswer answer(typedBare ? base : final);
    if (row.path == SavePath::kSheetBmp)
        answer.ChooseFilter(CDlgGetPicture::BmpFilter());
    answer.AnswerReplace(row.target != Target::kExistingTypedNo &&
                         row.target != Target::kExistingUntypedNo);
    Outcome outcome;
    Save(row.path, row.target, &answer, &outcome);
    ASSERT_TRUE(answer.Answered()) << "the save dialog did not open";

    switch (row.target) {
        case Target::kNewName:
            EXPECT_EQ(outcome.questions, 0);
            ExpectWhole(row.path, final, outcome);
            EXPECT_EQ(FilesIn(folder), QStringList{QFileInfo(final).fileName()});
            break;
        case Target::kExistingTypedYes:
        case Target::kExistingUntypedYes:
            if (row.path == SavePath::kCopy && typedBare) {
                // Saved under the name as typed; the file with the extension stays.
                EXPECT_EQ(outcome.questions, 0);
                ExpectWhole(row.path, base, outcome);
                EXPECT_EQ(testsupport::ReadFileText(final.toStdString()),
                          kEarlierBytes.toStdString());
                break;
            }
            EXPECT_EQ(outcome.questions, 1) << "the replace question was not asked once";
            ExpectWhole(row.path, final, outcome);
            EXPECT_EQ(FilesIn(folder), before);
            break;
        case Target::kExistingTypedNo:
        case Target::kExistingUntypedNo:
            EXPECT_EQ(outcome.questions, 1) << "the replace question was not asked once";
            EXPECT_TRUE(outcome.boxes.empty()) << outcome.boxes.front().toStdString();
            EXPECT_EQ(testsupport::ReadFileText(final.toStdString()), kEarlierBytes.toStdString())
                << "the existing file was replaced after a no";
            EXPECT_EQ(FilesIn(folder), before);
            break;
        case Target::kReadOnlyFolder:
        case Target::kFullFilesystem:
            // What failed, on the first line; a copy or sheet picture says why below it.
            ASSERT_EQ(outcome.boxes.size(), 1u) << "the failure was not reported as failure";
            EXPECT_EQ(outcome.boxes[0].section(QLatin1Char('\n'), 0, 0), FailureText(row.path))
                << "the failure was not reported as failure";
            EXPECT_FALSE(QFileInfo::exists(final));
            EXPECT_EQ(FilesIn(folder), before) << "something was left in the folder";
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Operator, SaveTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<SaveRow>& info) {
                             return RowName(info.param);
                         });

// ---- a hand conversion and the batch ----------------------------------------------------------

// The AVI files under the output folder.
QStringList AviFiles() {
    QStringList files;
    QDirIterator it(CSetting::Instance()->GetOutputPath(false), {QStringLiteral("*.avi")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The seconds ffprobe reads in a file with a video stream, 0 when it reads none.
double WholeSeconds(const QString& file) {
    const QString seen = programtest::ToolOutput(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
         QStringLiteral("v"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_type:format=duration"), QStringLiteral("-of"),
         QStringLiteral("default=noprint_wrappers=1"), file});
    if (!seen.contains(QStringLiteral("codec_type=video")))
        return 0;
    const qsizetype at = seen.indexOf(QStringLiteral("duration="));
    return at < 0 ? 0 : seen.mid(at + 9).section(QLatin1Char('\n'), 0, 0).toDouble();
}

// The entry's own check box ticked with a click, when it is not.
void TickEntry(CDlgConvertBatch* batch, int row) {
    if (!batch->IsChecked(row))
        readback::ClickCheckBoxOf(batch->List(), batch->Model()->index(row, 0));
    EXPECT_TRUE(Wait([&] { return batch->IsChecked(row); }))
        << "entry " << row << " stays unticked";
}

QString EntryState(CDlgConvertBatch* batch, int row) {
    return batch->Model()->data(batch->Model()->index(row, 1)).toString();
}

// Two clips of the playing recording, marked at twice its speed, and the conversion button,
// which then opens the batch.
CDlgConvertBatch* BatchOfTwoClips() {
    EnsurePaused();
    Click(Bar(CDlgCtrlBar::IDC_BTN_FAST));
    Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
    for (int clip = 0; clip < 2; ++clip) {
        for (int mark = 0; mark < 2; ++mark) {
            const int at = Video()->GetPlayer().GetPlayTime();
            EXPECT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() > at + 6000; }));
            Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
        }
    }
    Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
    EXPECT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
    Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
    CDlgConvertBatch* batch = nullptr;
    EXPECT_TRUE(
        Wait([&] { return (batch = programtest::ShownWindow<CDlgConvertBatch>()) != nullptr; }));
    if (batch) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(batch, kWaitMs));
    }
    return batch;
}

// The operator converts an entry by hand in the batch's own dialog and presses the batch's
// Start meanwhile: it is refused with its message and the hand conversion runs to its end.
// The batch then converts its entries, and every entry it calls converted has a whole file;
// a batch entry whose conversion the operator stops is not called converted.
TEST(Conversion, HandAndBatchInterleaved) {
    ASSERT_NE(Main(), nullptr);
    CDlgConvertBatch* batch = BatchOfTwoClips();
    ASSERT_NE(batch, nullptr);
    ASSERT_EQ(batch->GetCount(), 2);
    CDlgConvert* convert = batch->ConvertDialog();
    QTableView* list = batch->List();
    ScreenDoubleClick(list->viewport(), list->visualRect(batch->Model()->index(0, 2)).center());
    ASSERT_TRUE(Wait([&] { return convert->isVisible(); }));
    const QStringList before = AviFiles();
    const size_t boxes = g_rig->boxes.size();
    // The two presses come one after the other, as a quick hand's, within the short run.
    testsupport::ScreenClicks({{convert->StartButton(), {}}, {batch->StartButton(), {}}});
    EXPECT_FALSE(batch->IsRunning());
    ASSERT_GT(g_rig->boxes.size(), boxes);
    EXPECT_EQ(g_rig->boxes[boxes], Text(CDlgConvertBatch::kTextHandConversionRuns));
    ASSERT_TRUE(Wait([&] { return !convert->IsConverting(); }));
    EXPECT_TRUE(convert->LastRunWhole());
    const QStringList byHand = AviFiles();
    EXPECT_GT(byHand.size(), before.size()) << "the hand conversion wrote nothing";
    for (const QString& file : byHand)
        EXPECT_GT(WholeSeconds(file), 1.0) << file.toStdString();
    EXPECT_NE(EntryState(batch, 0), CDlgConvertBatch::StateText(CDlgConvertBatch::kConverted))
        << "a hand conversion made a batch entry converted";
    QTest::qWait(500);  // the list and buttons repainted
    programtest::SaveTestShotOfScreen(QStringLiteral("save-table/Conversion_HandEnded"));

    // The batch on its own.
    QTest::qWait(kQuietMs);
    for (int row = 0; row < batch->GetCount(); ++row)
        TickEntry(batch, row);
    Click(batch->StartButton());
    EXPECT_TRUE(batch->IsRunning());
    ASSERT_TRUE(Wait([&] { return !batch->IsRunning() && !convert->IsConverting(); }));
    for (int row = 0; row < batch->GetCount(); ++row)
        EXPECT_EQ(EntryState(batch, row), CDlgConvertBatch::StateText(CDlgConvertBatch::kConverted))
            << "entry " << row;
    const QStringList afterBatch = AviFiles();
    EXPECT_GT(afterBatch.size(), byHand.size());
    for (const QString& file : afterBatch)
        EXPECT_GT(WholeSeconds(file), 1.0) << file.toStdString();
    QTest::qWait(500);  // the list and buttons repainted
    programtest::SaveTestShotOfScreen(QStringLiteral("save-table/Conversion_BatchEnded"));

    // A run the operator stops in the dialog is not converted: what it wrote is kept under its
    // partial name, holds no more than the clip from the key frame before it (the stop may
    // come as its last pictures are written), and no file of it takes a whole name.
    QTest::qWait(kQuietMs);
    TickEntry(batch, 0);
    const QStringList beforeStop = AviFiles();
    // The batch's Start, then the dialog's Stop (its Start button while it converts) within the
    // short run.
    ASSERT_TRUE(convert->isVisible());
    testsupport::ScreenClicks({{batch->StartButton(), {}}, {convert->StartButton(), {}}});
    ASSERT_TRUE(Wait([&] { return !batch->IsRunning() && !convert->IsConverting(); }));
    EXPECT_EQ(EntryState(batch, 0), CDlgConvertBatch::StateText(CDlgConvertBatch::kFailed));
    QStringList stopped = AviFiles();
    for (const QString& file : beforeStop)
        stopped.removeAll(file);
    ASSERT_EQ(stopped.size(), 1) << stopped.join(' ').toStdString();
    EXPECT_TRUE(stopped.front().endsWith(QStringLiteral("-partial.avi")))
        << stopped.front().toStdString();
    const readback::AviFacts facts = readback::ReadAviHeader(stopped.front());
    const ConvertBatchEntry& clip = batch->Entry(0);
    EXPECT_TRUE(facts.valid) << "the stopped file is no AVI file";
    // A copy starts at the key frame up to two seconds before the clip.
    EXPECT_LE(facts.frames, uint32_t((clip.endSecond - clip.startSecond + 2) * kFps))
        << "the stopped file holds more than the clip";
    QTest::qWait(500);  // the list and buttons repainted
    programtest::SaveTestShotOfScreen(QStringLiteral("save-table/Conversion_Stopped"));
    for (int i = 0; i < 5 && QApplication::activeModalWidget(); ++i)
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    for (QWidget* window : {static_cast<QWidget*>(convert), static_cast<QWidget*>(batch)})
        window->close();
}

// ---- start and end ----------------------------------------------------------------------------

// A tmpfs of a few pages at `folder`, filled to its end, in a mount namespace of this process's
// own (so nothing outside the test sees it). False when it cannot be mounted.
bool MountFullFilesystem(const std::string& folder, const std::string& target) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    if (mount("korvane-full", folder.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0)
        return false;
    QDir().mkpath(QString::fromStdString(target));
    const int filler = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (filler < 0)
        return false;
    // Whole pages first, then byte by byte, until not one more byte fits.
    const std::vector<char> block(4096, 'f');
    for (size_t size : {block.size(), size_t(1)}) {
        while (write(filler, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    close(filler);
    return true;
}

void RunTable() {
    QTimer::singleShot(0, [] {
        if (CTressloDlg* main = Main()) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(main, kWaitMs));
        }
        g_rig->result = RUN_ALL_TESTS();
        programtest::CloseProgram(Main(), kWaitMs);
    });
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // A dialog or menu left open holds its row no longer than the watchdog lets it.
    testing::UnitTest::GetInstance()->listeners().Append(
        new testsupport::RowWatchdog(QStringLiteral("save-table")));
    testsupport::TempDir home;
    Rig rig;
    g_rig = &rig;
    rig.tree = home.file("recorder");
    rig.out = QString::fromStdString(home.file("out"));
    rig.locked = QString::fromStdString(home.file("locked"));
    const std::string fullRoot = home.file("fullfs");
    rig.full = QString::fromStdString(fullRoot + "/target");
    QDir().mkpath(rig.out);
    QDir().mkpath(rig.locked);
    QDir().mkpath(QString::fromStdString(fullRoot));
    QFile::setPermissions(rig.locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    rig.fullIsTmpfs = MountFullFilesystem(fullRoot, rig.full.toStdString());
    if (!rig.fullIsTmpfs)
        QDir().mkpath(rig.full);
    fprintf(stderr, "full file system: %s\n",
            rig.fullIsTmpfs ? "a full tmpfs" : "a file size limit (no tmpfs could be mounted)");
    programtest::UseHome(home.path());
    // Four channels of MP4 (ffprobe reads a copy), recordings of a minute so the one shown
    // stays while the rows work.
    std::string error;
    if (!programtest::MakeTree(
            {"--format", "mp4", "--channels", "4", "--length", "60", "--fps", "10", "--days", "1",
             "--recordings", "2", "--alarms", "0", "--out", rig.tree},
            &error)) {
        fprintf(stderr, "mkrec failed: %s\n", error.c_str());
        return 1;
    }
    programtest::KeepMessageBoxes(&rig.boxes);
    qAddPreRoutine(&RunTable);
    const int code = programtest::RunMainRoutine(rig.tree);
    SetMessageBoxHandler({});
    if (rig.fullIsTmpfs)
        umount2(fullRoot.c_str(), MNT_DETACH);
    QFile::setPermissions(rig.locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (rig.result != 0)
        return rig.result;
    if (code != 0)
        fprintf(stderr, "the program ended with %d\n", code);
    return code;
}
