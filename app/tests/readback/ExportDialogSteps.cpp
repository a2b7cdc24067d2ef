#include "ExportDialogSteps.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "ConvertedPictures.h"
#include "CxButton.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgCtrlBar.h"
#include "DlgExportBase.h"
#include "DlgVideo.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "ShellFunctions.h"
#include "WndPopoTitle.h"

using namespace acceptance;
using testsupport::ScreenClick;
using testsupport::ScreenDoubleClick;
using testsupport::ScreenKey;
using testsupport::ScreenType;

namespace exportsteps {

QStringList AviFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.avi")}, QDir::Files, QDir::Name);
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A new empty folder of the table for one row's output.
QString NewFolder(const QString& name) {
    const QString folder = QDir(QString::fromStdString(g_rig->out)).filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// The dialog's close button in its title, as the operator closes it (Escape is the program's
// own close request, whichever window has the keys).
void CloseByTitle(CDlgPopupBase* dialog) {
    if (!dialog || !dialog->isVisible())
        return;
    Click(dialog->GetTitle()->GetCloseButton());
    EXPECT_TRUE(Wait([&] { return !dialog->isVisible(); }, 10000));
}

// The file part of a path without its extension.
QString BaseName(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

// The box texts shown since `from`, in order.
std::vector<std::string> BoxesSince(size_t from) {
    std::vector<std::string> texts;
    for (size_t i = from; i < g_rig->boxes.size(); ++i)
        texts.push_back(g_rig->boxes[i].toStdString());
    return texts;
}

// What the desktop was asked to open, for the whole table.
readback::DesktopOpener& Opener() {
    static readback::DesktopOpener opener(
        QDir(QString::fromStdString(g_rig->home)).filePath(QStringLiteral("opener")));
    return opener;
}

// ---- the slow card ------------------------------------------------------------------------

// The card's tree, written on first use: one recording of two channels of 90 s, whose files
// are several data blocks long, so that a job reads the card for seconds.
const std::string& CardTree() {
    static const std::string folder = [] {
        const std::string path =
            QDir::cleanPath(QString::fromStdString(g_rig->home + "/card")).toStdString();
        std::string error;
        const bool made = programtest::MakeTree(
            {"--format", "cedar", "--channels", "2", "--days", "1", "--first-day", "2024-03-06",
             "--recordings", "1", "--alarms", "0", "--length", std::to_string(kCardSeconds),
             "--fps", std::to_string(kFps), "--out", path},
            &error);
        EXPECT_TRUE(made) << error;
        return made ? path : std::string();
    }();
    return folder;
}

OnTree::OnTree(const std::string& tree) {
    if (!tree.empty())
        HoldFirstOf(tree);
}

OnTree::~OnTree() {
    ListTree(g_rig->recorder);
}

const std::string& ContainerTree() {
    static const std::string folder = [] {
        const std::string path =
            QDir::cleanPath(QString::fromStdString(g_rig->home + "/container")).toStdString();
        std::string error;
        if (!programtest::MakeTree(
                {"--format",     "larch_birch",
                 "--channels",   "4",
                 "--days",       "1",
                 "--first-day",  "2023-09-04",
                 "--recordings", "1",
                 "--alarms",     "0",
                 "--length",     std::to_string(kRecordingSeconds),
                 "--fps",        std::to_string(kFps),
                 "--size",       std::to_string(kMainWidth) + "x" + std::to_string(kMainHeight),
                 "--audio",      "none",
                 "--out",        path},
                &error)) {
            ADD_FAILURE() << "mkrec failed: " << error;
            return std::string();
        }
        return path;
    }();
    return folder;
}

void ExpectMainSize(const QString& path, int columns) {
    const readback::AviFacts facts = readback::ReadAviHeader(path);
    EXPECT_TRUE(facts.valid) << path.toStdString();
    EXPECT_EQ(facts.width, uint32_t(kMainWidth * columns)) << path.toStdString();
    EXPECT_EQ(facts.height, uint32_t(kMainHeight)) << path.toStdString();
}

const QString kMainSize = QStringLiteral("352 X 288");
const QString kSubSize = QStringLiteral("176 X 144");

bool ListShows(const QImage& screen, CDlgExportBase* dialog, const QString& size) {
    QWidget* rows = dialog->List()->viewport();
    return ShowsText(screen, rows, size, dialog->List()->font(),
                     dialog->List()->palette().color(QPalette::Text));
}

void ExpectListsMainSize(CDlgConvert* convert, const QString& shot) {
    EXPECT_TRUE(WaitForScreen(shot, [&](const QImage& screen) {
        return Painted(screen, convert) && ListShows(screen, convert, kMainSize) &&
               !ListShows(screen, convert, kSubSize);
    })) << "the list does not give the main stream's size alone";
}

bool BarShowsSpan(const QString& shot, const QDateTime& start, const QDateTime& end) {
    CDlgCtrlBar* bar = Video()->GetCtrlBar();
    const QFont font = CreateUIFont(14, 400);
    const QColor blue(50, 50, 255);
    const QString span = start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss--")) +
                         end.toString(QStringLiteral("HH:mm:ss"));
    return WaitForScreen(shot, [&](const QImage& screen) {
        // A narrow bar leaves the date out.
        return ShowsText(screen, bar, span, font, blue) ||
               ShowsText(screen, bar, span.mid(11), font, blue);
    });
}

void ExpectDialogSpan(CDlgExportBase* dialog, const QString& shot, const QDateTime& start,
                      const QDateTime& end) {
    auto* label = qobject_cast<QLabel*>(dialog->Control(CDlgExportBase::IDC_STATIC_SPAN));
    ASSERT_NE(label, nullptr);
    const QString span = start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss - ")) +
                         end.toString(QStringLiteral("HH:mm:ss"));
    const auto picker = [](const QImage& screen, QDateTimeEdit* edit, const QDateTime& at) {
        return ShowsText(screen, edit, at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                         edit->font(), edit->palette().color(QPalette::Text));
    };
    EXPECT_TRUE(WaitForScreen(shot,
                              [&](const QImage& screen) {
                                  return Painted(screen, dialog) &&
                                         ShowsText(screen, label, span, label->font(),
                                                   label->palette().color(QPalette::WindowText)) &&
                                         picker(screen, dialog->StartPicker(), start) &&
                                         picker(screen, dialog->EndPicker(), end);
                              }))
        << "the dialog does not show " << span.toStdString();
}

// ---- the operator's hand on the dialogs ---------------------------------------------------

// The entry `text` of a drop-down list chosen as the operator does: the list opened with a
// click, the arrow keys to the entry and Return.
void ChooseEntry(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    if (combo->currentIndex() == index)
        return;
    ScreenClick(combo);
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(Wait([&] { return view->isVisible(); }, 10000)) << "the list did not open";
    for (int i = 0; i < combo->count() && view->currentIndex().row() != index; ++i)
        ScreenKey(view->currentIndex().row() < index ? Qt::Key_Down : Qt::Key_Up);
    ScreenKey(Qt::Key_Return);
    EXPECT_TRUE(Wait([&] { return !view->isVisible(); }, 10000));
    EXPECT_EQ(combo->currentText().toStdString(), text.toStdString());
}

// Types the date and time into the picker: a double click on its year selects it, and the
// digits typed fill one part after the other; Tab leaves the field. The keys go to the
// dialog's window, made the active one first as the operator's click on it does.
void TypeTime(QDateTimeEdit* picker, const QDateTime& when) {
    QWidget* window = picker->window();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        ASSERT_TRUE(Wait([&] { return window->isActiveWindow(); }, 10000))
            << "the dialog does not take the keys";
    }
    ScreenDoubleClick(picker, QPoint(16, picker->height() / 2));
    ScreenType(when.toString(QStringLiteral("yyyyMMddHHmmss")));
    ScreenKey(Qt::Key_Tab);
    EXPECT_EQ(picker->dateTime().toString(Qt::ISODate).toStdString(),
              when.toString(Qt::ISODate).toStdString());
}

// The dialog's Browse button, answered with `folder` in the folder dialog.
void BrowseTo(CDlgExportBase* dialog, const QString& folder, const QString& shot) {
    FileDialogAnswer answer(folder, shot);
    Click(dialog->Control(CDlgExportBase::IDC_BTN_BROWSE));
    EXPECT_TRUE(answer.Wait(kRowWaitMs)) << "no folder dialog was answered";
}

// Only the list rows of `keep` stay checked.
void CheckOnly(QTreeWidget* list, const std::vector<int>& keep) {
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const bool wanted = std::find(keep.begin(), keep.end(), row) != keep.end();
        const bool checked = list->topLevelItem(row)->checkState(0) == Qt::Checked;
        if (wanted != checked)
            ClickCheckBox(list, row);
    }
}

// The box of all in one ticked or not, with a click when it differs.
void SetAllInOne(CDlgExportBase* dialog, bool allInOne) {
    if (dialog->AllInOneBox()->isChecked() != allInOne)
        Click(dialog->AllInOneBox());
    EXPECT_EQ(dialog->AllInOneBox()->isChecked(), allInOne);
}

// The start button; waits for the run's last box (its end) and answers it with OK.
void RunToEnd(CDlgExportBase* dialog, const std::function<bool()>& busy) {
    const size_t boxes = g_rig->boxes.size();
    Click(dialog->StartButton());
    EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes && !busy(); }))
        << "the run did not end";
}

// The recording held, as the video view shows it: the source every output is held against.
FileGroupCopy HeldRecording() {
    return Shown();
}

// ---- what the converted files hold --------------------------------------------------------

// The recording converts whole into one AVI file per channel: each as long as the recording.
void ExpectWholeFiles(const QString& folder, int count, double seconds) {
    const QStringList files = AviFiles(folder);
    EXPECT_EQ(files.size(), count) << files.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : files) {
        const readback::AviFacts facts = readback::ReadAviHeader(QDir(folder).filePath(name));
        EXPECT_TRUE(facts.valid) << name.toStdString();
        EXPECT_NEAR(facts.seconds, seconds, 1.0) << name.toStdString();
    }
}

// The pictures of a one-channel file: every one channel `channel`'s, one after the other
// without a gap from frame `first`, `count` of them (any number when -1).
void ExpectChannelPictures(const QString& path, int channel, int first, int count) {
    SCOPED_TRACE(path.toStdString());
    const readback::ConvertedPictures pictures = readback::DecodePictures(path);
    ASSERT_FALSE(pictures.frames.empty()) << pictures.error.toStdString();
    if (count >= 0) {
        EXPECT_EQ(int(pictures.frames.size()), count);
    }
    int wrongTag = 0;
    int gaps = 0;
    int expected = first;
    for (const QImage& frame : pictures.frames) {
        const readback::PictureMarks marks = readback::MarksIn(frame, frame.rect());
        wrongTag += marks.tag != channel;
        gaps += marks.frame != expected;
        expected = marks.frame + 1;
    }
    EXPECT_EQ(wrongTag, 0) << "pictures that are not channel " << channel + 1 << "'s";
    EXPECT_EQ(gaps, 0) << "pictures out of their order";
}

std::vector<int> FirstFrames(const QStringList& paths) {
    QString error;
    const std::vector<QImage> pictures = readback::FirstPictures(paths, &error);
    std::vector<int> frames;
    for (const QImage& picture : pictures)
        frames.push_back(readback::MarksIn(picture, picture.rect()).frame);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return frames;
}

// The conversion dialog of the recording held, opened with the control bar's button (with no
// clip marked).
CDlgConvert* OpenConvertOnHeld() {
    EXPECT_TRUE(Video()->GetCtrlBar()->GetClipMarks().empty()) << "a clip is marked";
    return OpenedBy<CDlgConvert>(Bar(CDlgCtrlBar::IDC_BTN_AVI));
}

// The conversion dialog of the start tree's recording, held paused.
CDlgConvert* OpenConvert() {
    HoldRecording(kAnyRecording);
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    return OpenConvertOnHeld();
}

}  // namespace exportsteps
