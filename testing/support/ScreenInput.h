#pragma once

// The operator's hand: the real pointer and keyboard of the X server. The pointer is moved to a
// place on the screen and its buttons, wheel and keys are pressed there through the server's
// XTEST extension, so the events go to whatever window the screen shows at that place (a
// control another window covers does not get a click meant for it) and keys go to the window
// that has the server's keyboard focus. A place is given in a widget's own coordinates and
// turned into the screen's with the window's place as the X server has it (under a busy window
// manager Qt can keep a place the window no longer has).
//
// Every call returns once the server has handed what it sent to this program and the program
// has taken it in (its event handlers have run; a dialog the input opens in a loop of its own
// is answered first, as with any event): rows need no waits of their own for input to arrive.
// A place off the screen, or a server without XTEST, fails the test.

#include <QPoint>
#include <QString>
#include <Qt>
#include <utility>
#include <vector>

class QWidget;

namespace testsupport {

// A click (press and release) at `at` in `widget` (its middle when `at` is null).
void ScreenClick(QWidget* widget, QPoint at = QPoint(), Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = {});
// Clicks at several places in turn (a widget and a place in it, its middle when null), sent to
// the server at once: the program takes them in one after the other before it looks at
// anything else, as it takes a quick hand's clicks.
void ScreenClicks(const std::vector<std::pair<QWidget*, QPoint>>& places);
// A double click at `at` in `widget` (its middle when `at` is null).
void ScreenDoubleClick(QWidget* widget, QPoint at = QPoint(),
                       Qt::MouseButton button = Qt::LeftButton);
// The button pressed at `from`, the mouse moved in steps to `to` and the button released there.
void ScreenDrag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton);
// The button pressed at `at` and held (ScreenRelease lets it go, where the mouse is then);
// ScreenMove moves the mouse, with or without a button held.
void ScreenPress(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void ScreenMove(QWidget* widget, QPoint to);
void ScreenRelease(Qt::MouseButton button = Qt::LeftButton);
// The wheel turned `notches` steps at `at` in `widget`: positive away from the operator.
void ScreenWheel(QWidget* widget, QPoint at, int notches);
// A key pressed and released, with its modifiers held, to the window that has the focus.
void ScreenKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
// Text typed into the widget that has the focus.
void ScreenType(const QString& text);
// A text field made to hold `text` alone, as the operator does it: a click after its text (which
// gives its window the keyboard), Ctrl+A to choose all of it, and the text typed over it.
void ScreenTypeInto(QWidget* field, const QString& text);

// Where `at` in `widget` (its middle when null) is on the screen, as the X server places the
// widget's window; false when the window is not on the server.
bool ScreenPoint(QWidget* widget, QPoint at, QPoint* onScreen);
// The mouse moved to a place on the screen (in screen coordinates), with or without a button
// held: for places no widget of this program covers (another program's window, a window
// manager's frame).
void ScreenMoveTo(QPoint onScreen);
// The button pressed (or released) where the mouse is.
void ScreenButton(Qt::MouseButton button, bool down);
// True when the X server offers the XTEST extension this input goes through.
bool ScreenInputAvailable();

// True when the X server shows `widget`'s window at `at` in it (its middle when null): no other
// window lies over that place.
bool ScreenShows(QWidget* widget, QPoint at = QPoint());
// True when the X server gives the keys to `widget`'s window now: its keyboard focus is that
// window (or one inside it), or follows the pointer and the pointer is over it.
bool ScreenHasKeyboard(QWidget* widget);
// The keys go to `widget`'s window: when the server gives them elsewhere, the operator clicks
// the window where no control is (its background or a label) and the row waits until the
// server gives it the keys; false (and the test failed) when it never does.
bool ScreenGiveKeyboard(QWidget* widget);
// The program paints what it has to and the X server has drawn it: a grab of the screen after
// this shows the program's state of now, not a frame it has not yet replaced.
void ScreenDrawn();

}  // namespace testsupport
