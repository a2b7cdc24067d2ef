#pragma once

// The operator's hand: mouse and keys given at a place on the screen, to whatever window the
// screen shows there, as the operator's own mouse and keyboard would give them. A control that
// another window covers does not get a click meant for it; a key goes to the window that has
// the keyboard focus. The places are given in a widget's own coordinates and turned into the
// screen's.

#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

namespace testsupport {

// A click (press and release) at `at` in `widget` (its middle when `at` is null).
void ScreenClick(QWidget* widget, QPoint at = QPoint(), Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = {});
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

}  // namespace testsupport
