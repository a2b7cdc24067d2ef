#pragma once

// The operator's acceptance tables: the program's own main routine runs in the test's process
// on recorder trees mkrec writes at start, with its engine, plug-ins, map library and theme
// from the build's bin/ folder, and every row is one thing an operator does (a click, a key, a
// menu item chosen with the mouse, a file or message box answered) with the effect it must
// have, read back where the operator meets it: the screen, the files the program wrote or
// removed, its settings file, the engine's clock. A table runs inside the program's event
// loop, so the program starts once for all of its rows; each row brings the program to the
// state it needs through the controls, so rows do not depend on the ones before. A screenshot
// of the screen after every row goes to build/test-shots/acceptance/.
//
// Each table program defines TableRows() and links this support, which holds main(): the
// trees, the program's start, the rows run as one parameterised test, and the program's close.

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTest>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "RunningProgram.h"
#include "ShellFunctions.h"
#include "WndCalendar.h"

class CCxTressloButton;
class CConfigDlg;
class CDlgFileType;
class CDlgPopupBase;
class CDlgVideo;
class CTressloDlg;
class QTreeWidget;
class QWidget;

class CDlgGetPicture;
class QPrintDialog;

namespace acceptance {

using programtest::Click;
using programtest::FileDialogAnswer;
using programtest::kWaitMs;
using programtest::MenuChoice;
using programtest::ShownWindow;
using programtest::Text;

// A row waits for a change it caused at most kRowWaitMs; a wait for something that must NOT
// happen lasts kQuietMs.
constexpr int kQuietMs = 1500;
constexpr int kRowWaitMs = 60000;
constexpr int kWindows = 9;
constexpr int kChannels = 9;
constexpr int kPerDay = 14;  // recordings on each of the first two days (12 normal, 2 alarm)
constexpr int kAlarms = 2;
// The recording the rows play when any will do: one whose channels no row deletes (the
// channel windows' delete rows take one channel each of the first nine).
constexpr int kAnyRecording = 12;

// Answers a row may queue besides the buttons' results (IDOK, IDCANCEL, IDYES, IDNO, each
// clicked on its button): the box's keys.
constexpr int kPressEnter = 1001;    // Enter: the default button (OK or Yes)
constexpr int kPressEscape = 1002;   // Escape: Cancel, No or OK by the box's style
constexpr int kPressSpace = 1003;    // Space: as Enter
constexpr int kTitleClose = 1004;    // the close button of the box's title strip: as Escape
constexpr int kTabThenSpace = 1005;  // Tab (the focus leaves the default button), then Space

// What the rows share: the trees and the message boxes the program showed. Every message box
// is the program's own, shown on the screen; once it is painted a screenshot of it is kept
// (acceptance/<row>_box<n>.png), it is answered by a click on the button of the next queued
// answer (OK when none is queued, Cancel for the close question) and its text joins `boxes`.
struct Rig {
    std::string home;
    std::string recorder;  // the tree the program starts on (9 channels)
    std::string other;     // a second tree, chosen with the browse button
    std::string out;       // where the operator saves copies and pictures
    std::string sound;     // what the sound device received (the disk driver's file)
    std::vector<DateEntry> days;
    std::vector<QString> boxes;
    // Each box as the screen showed it when it was answered, beside its text in `boxes`.
    std::vector<QImage> boxAreas;
    std::deque<int> answers;  // the answers to the next message boxes (OK when empty)
    int result = 1;
    std::atomic<bool> finished{false};
    // The table's mount table is its own (a private mount namespace), so a row may mount a
    // drive that nothing outside the table sees; false without the right to make one.
    bool ownMounts = false;
    // Set by the language row: the program closed to start again with `language`.
    bool restarting = false;
    QString language;
    // Set by a table's last row that closes the program itself: the table ends with it.
    bool closedByRow = false;
};
extern Rig* g_rig;

// One thing the operator does, and the effect it must have.
struct Row {
    std::string name;
    std::string effect;
    std::function<void()> act;
};

inline std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

// ---- the program's parts ----------------------------------------------------------------------

CTressloDlg* Main();
CDlgVideo* Video();
CCxTressloButton* Bar(int id);
CCxTressloButton* Top(int id);
CDlgFileType* Filter();
QWidget* FilterControl(int id);
QString PathOf(const FileGroupRecord& group, int slot);

bool Wait(const std::function<bool()>& done, int ms = kRowWaitMs);

// The key as the operator types it: to the widget that has the focus, in the window the row
// works in (given the keyboard first when the server gives it elsewhere).
void Key(Qt::Key key);

// The recordings the file panel lists (the day's, through the filters).
std::vector<FileGroupCopy> Listed();

// ---- bringing the program to a state through its controls -------------------------------------

void ShowFilePanel();
bool ListsDay(const DateEntry& day);
// The calendar's year and month cells are clicked until the grid shows the day's month, then
// the day itself.
void PickDay(const DateEntry& day);
CCxTressloButton* PreviewButton(int id);
// A press of `button` (a double click with `twice`) in the middle of preview cell `cell`,
// delivered to the picture there as the mouse's would be.
void PressCell(int cell, Qt::MouseButton button, bool twice);
// The first day is listed, its preview page holding `index` is shown, and the cell is double
// clicked: the recording plays.
void Play(int index);
// A recording plays in the video panel, nine windows shown: any one when `index` is -1.
void EnsurePlaying(int index = -1);
// Play goes on (unpaused) at normal speed.
void EnsureRunning();
// Recording `index` plays in nine windows, paused, as the operator holds it before acting on
// one of its files: play cannot move on to the next recording while a dialog of the action is
// open.
void HoldRecording(int index);
bool Advances();
bool Halted();
FileGroupCopy Shown();
QByteArray Digest(const QString& path);
// Right click in channel window `window` and choose the item of `command`.
bool ChooseInWindow(int window, int command, QStringList* items = nullptr);
// Clicks the system menu button and chooses the item of `command`.
bool ChooseInSystemMenu(int command, QStringList* items = nullptr);
// Opens the configuration dialog from the system menu and runs `work` in it; the work closes it.
void InConfig(const std::function<void(CConfigDlg*)>& work);
// The window of type W that a click on `button` opens, once the X server has exposed it;
// nullptr when none opened.
template <class W>
W* OpenedBy(QWidget* button) {
    Click(button);
    W* window = nullptr;
    EXPECT_TRUE(Wait([&] { return (window = ShownWindow<W>()) != nullptr; }));
    if (window) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 10000));
    }
    return window;
}
// Closes a dialog as the operator does, with Escape.
void Dismiss(QWidget* dialog);
// The window belongs to the main window's (the X server's WM_TRANSIENT_FOR), so that a window
// manager keeps it above the main window.
void ExpectOwnedByMain(QWidget* window);
// The settings file's line `key=value` of the running program.
QString SettingLine(const char* key);

// ---- what the operator meets: the screen, the engine's clock, the sound ------------------------

// The screen as the X server shows it now, the pictures the display library draws into the
// channel windows included.
QImage ScreenNow();
// The part of a screen image where `widget` lies.
QImage AreaOf(const QImage& screen, const QWidget* widget);
// Channel window `window`'s picture (its picture window's area) in a screen image.
QImage PictureIn(const QImage& screen, int window);
// The test picture's frame number and tag (the channel it was made for) read from its row of
// black and white cells as a picture window shows it, stretched to the window; -1 each when
// the cells cannot be read (no picture, mirrored, enlarged).
struct PictureMarks {
    int frame = -1;
    int tag = -1;
};
PictureMarks ReadMarks(const QImage& picture);
// How fast the test picture's background brightens to the right, in grey levels per pixel of
// the screen: positive as recorded, negative mirrored, smaller the more it is enlarged.
double RampSlope(const QImage& picture);
// True when `shown` is the mirror image (left to right) of `reference`, compared in coarse
// blocks so that a pixel's rounding does not count.
bool IsMirrorImage(const QImage& shown, const QImage& reference);
// How much of `widget`'s own rendering the screen shows where the widget lies (0 to 1).
double ShownShare(const QImage& screen, QWidget* widget);
// The widget is on the screen as it paints itself now: its last change is painted.
bool Painted(const QImage& screen, QWidget* widget);
// The X server shows the window (mapped and viewable); its place there in `place`.
bool Viewable(QWidget* window, QRect* place = nullptr);
// Waits until the screen shows what `shows` looks for, and keeps that very screen as
// acceptance/<shot>.png (the last one looked at when it never did); false on time-out.
bool WaitForScreen(const QString& shot, const std::function<bool(const QImage&)>& shows,
                   int ms = kRowWaitMs);

// ---- printing through the print dialog ---------------------------------------------------------

// The print dialog's printer becomes the first whose name holds `printer` (the PDF file printer
// for "PDF"), chosen in its printer list with the mouse when another is shown.
void ChoosePrinter(QPrintDialog* dialog, const QString& printer, int ms);
// The print dialog's file name becomes `pdf`, typed over what the field held.
void TypePrintFile(QPrintDialog* dialog, const QString& pdf, int ms);
// The operator prints with `button` to the PDF file `pdf`: in the print dialog that opens, the
// PDF file printer is chosen, `pdf` typed as its file (the dialog kept as screenshot `shot`)
// and Print pressed. False when no print dialog opened or it stayed open.
bool PrintToPdfFile(QWidget* button, const QString& pdf, const QString& shot, int ms);
// The open picture sheet's pages printed to `pdf` with its notes' Print button, through the print
// dialog (its screenshot kept as `shot`): true once the file is there and the print has ended.
bool PrintSheetToPdf(CDlgGetPicture* sheet, const QString& pdf, const QString& shot);

// The rate the engine plays at: its play clock's advance against the wall clock over a stretch
// of play within one recording (0 when play did not run long enough to tell).
double MeasuredRate();
// Play at normal speed, set with the speed buttons.
void EnsureNormalSpeed();

// The loudness the sound output hands the sound device once a change the row made (before the
// call) has reached it: the largest sample of what the device receives after what was already
// on its way (nothing from before `mark`, a SoundMark() taken before the change, counts), once
// enough of it is there; -1 when none came within the wait.
qint64 SoundMark();
int SoundLevelSince(qint64 mark);
// The first `bytes` the sound device receives after what was already on its way at `mark`, as
// SoundLevelSince reads them: 16-bit samples in the device's format; empty when they did not
// come within the wait.
std::vector<int16_t> SoundSince(qint64 mark, qint64 bytes);

}  // namespace acceptance

// The rows of the table program, in the order they run.
std::vector<acceptance::Row> TableRows();

namespace acceptance {

// ---- pictures held still, layouts and full screen on the screen --------------------------------

// Mirroring and zoom show at the next picture the window draws: a paused window draws its
// last picture again every half second.
constexpr int kRedrawWaitMs = 10000;
// A little longer than the paused window's redraw.
constexpr int kRedrawMs = 600;

// Every visible window's test picture can be read on the screen.
bool AllPicturesShown(const QImage& screen);
// Play in nine windows, paused, with every window's picture on the screen: pictures that stand
// still, for the rows that compare them. The screen of that moment.
QImage HoldPictures();
// The tag of each window's picture on the screen (-1 where none can be read).
std::array<int, kWindows> TagsShown(const QImage& screen);
// The part of the screen the visible channel windows' pictures cover (0 to 1).
double PicturesCover(const QImage& screen);
// The screen shows the windows `shown` alone, each over its share of the video area without
// overlapping another, each with the picture it showed before (`tags`, read in nine windows).
bool ShowsLayout(const QImage& screen, const std::vector<int>& shown,
                 const std::array<int, kWindows>& tags);
// Full screen: the pictures, each readable, cover most of the screen (the control bar the
// rest), the window's top bar gone.
bool CoversScreen(const QImage& screen);
// The window again: its top bar painted on the screen as it paints itself, the pictures inside it.
bool ShowsWindowAgain(const QImage& screen);
// A click in the check box of row `row` of a list, scrolled into view first, as the operator
// does.
void ClickCheckBox(QTreeWidget* list, int row);

// A popup dialog moved out of the way as the operator moves it: dragged by its title strip (down,
// or up where the screen ends) until the X server shows `control` uncovered.
void MoveAside(CDlgPopupBase* popup, QWidget* control);

// ---- which recording plays -----------------------------------------------------------------

// mkrec starts the first day's recordings at 08:00:00 and one every 140 seconds after (20 s of
// recording, two minutes apart).
constexpr int kFirstStartSecond = 8 * 3600;
constexpr int kSlotSeconds = 140;
// The recording of the first day the engine has open, told by the start its file information
// gives; -1 for none.
int EngineRecording();
// Every channel window the dialog `over` does not cover shows its test picture on the screen:
// what a menu or the dialog's opening left on them is painted over.
bool PicturesShownBeside(const QImage& screen, QWidget* over);

}  // namespace acceptance

namespace acceptance {

// ---- texts on the screen ------------------------------------------------------------------------

// The screen shows `text`, written in `font` and `colour`, somewhere in `widget`'s area: where
// the text's strokes lie the screen has that colour, and between them the background of the
// row, as the text drawn there would. Pixels of other colours (a line drawn across the text)
// are left out of the comparison.
bool ShowsText(const QImage& screen, const QWidget* widget, const QString& text, const QFont& font,
               const QColor& colour);
// ---- the program started again -----------------------------------------------------------------

// Rows named "Restarted_..." run in the program as the language row's restart brings it up:
// once the restarted process has shown its window (and been ended), the table starts the
// program's own main routine again in its process, on the settings the restart left, and runs
// those rows there; the first start leaves them out.
bool InRestartedRun();
// Runs the rows of the program's present start, the command line's filter holding for both
// starts; the result of the table so far.
int RunRowsOfThisStart();
// After the language row's restart: the second start and its rows, when the table has any.
void RunRestartedRows(const std::string& folder);
// The rows that skipped themselves, in both starts.
int SkippedRows();

// ---- another recorder tree ------------------------------------------------------------------

// The recorder folder `tree` is listed in the file panel, chosen with its browse button in the
// folder dialog (nothing when it is listed already).
void ListTree(const std::string& tree);
// The first recording of `tree`'s first day plays, paused, as the operator holds it before
// acting on it.
void HoldFirstOf(const std::string& tree);

}  // namespace acceptance
