#pragma once

// Where the program's windows open. Every dialog and message box lies wholly on the screen,
// over the window it belongs to, whether a window manager places windows or not (on a bare X
// server only the program does): a window is placed when it is shown, never from a place its
// owner had while it was still being laid out.

#include <QRect>

class QWidget;

// The free area (without panels) of the screen that holds the middle of `widget`'s window;
// the primary screen's for none.
QRect ScreenAreaOf(const QWidget* widget);

// `frame` moved as little as it takes to lie wholly inside `area`; a frame larger than the
// area has its top-left corner at the area's, so its title and close button stay reachable.
QRect KeptInside(const QRect& frame, const QRect& area);

// Centres the window over `over` on the screen (a window, or a widget inside one), and keeps it
// wholly on that screen. When `over` is not shown, the nearest shown window it belongs to is
// taken; with none, the screen.
void PlaceOver(QWidget* window, const QWidget* over);

// Moves the window as little as it takes to lie wholly on its screen.
void KeepOnScreen(QWidget* window);
