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

#include <QString>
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
class CDlgFileType;
class CDlgVideo;
class CTressloDlg;
class QWidget;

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

// What the rows share: the trees and the message boxes the program showed.
struct Rig {
    std::string home;
    std::string recorder;  // the tree the program starts on (9 channels)
    std::string other;     // a second tree, chosen with the browse button
    std::string out;       // where the operator saves copies and pictures
    std::vector<DateEntry> days;
    std::vector<QString> boxes;
    std::deque<int> answers;  // the answers to the next message boxes (OK when empty)
    int result = 1;
    std::atomic<bool> finished{false};
    // The table's mount table is its own (a private mount namespace), so a row may mount a
    // drive that nothing outside the table sees; false without the right to make one.
    bool ownMounts = false;
    // Set by the language row: the program closed to start again with `language`.
    bool restarting = false;
    QString language;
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

// The key as the operator types it: to the widget that has the focus.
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
// Closes a dialog as the operator does, with Escape.
void Dismiss(QWidget* dialog);
// The window belongs to the main window's (the X server's WM_TRANSIENT_FOR), so that a window
// manager keeps it above the main window.
void ExpectOwnedByMain(QWidget* window);
// The settings file's line `key=value` of the running program.
QString SettingLine(const char* key);

}  // namespace acceptance

// The rows of the table program, in the order they run.
std::vector<acceptance::Row> TableRows();
