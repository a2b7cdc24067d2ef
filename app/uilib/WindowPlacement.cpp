/*
 * Finds a screen's free area and moves windows into it. AreaOfScreenAt picks the screen under a
 * point, then the fallback widget's screen, then the primary one. KeptInside clamps a frame into
 * that area. PlaceOver first centres the window over the owner that ShownOwner finds, then clamps
 * it; KeepOnScreen only clamps.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QRect AreaOfScreenAt(const QPoint& point, const QWidget* fallback) {
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen && fallback)
        screen = fallback->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // An empty rectangle comes back only when no screen is found at all, and KeptInside then
    // leaves the frame where it is.
    return screen ? screen->availableGeometry() : QRect();
}

// The place of a shown widget on the screen; of a window, its frame.
QRect ScreenPlaceOf(const QWidget* widget) {
    if (widget->isWindow())
        return widget->frameGeometry();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// `over`, or the nearest shown window it belongs to; null when none is shown.
const QWidget* ShownOwner(const QWidget* over) {
    for (const QWidget* w = over; w; w = w->parentWidget()) {
        if (w->isVisible() && !w->isMinimized())
            return w;
    }
    return nullptr;
}

}  // namespace

QRect ScreenAreaOf(const QWidget* widget) {
    const QWidget* window = widget ? widget->window() : nullptr;
    if (!window)
        return AreaOfScreenAt(QPoint(), nullptr);
    return AreaOfScreenAt(ScreenPlaceOf(window).center(), window);
}

QRect KeptInside(const QRect& frame, const QRect& area) {
    if (area.isEmpty())
        return frame;
    // The far edges are pulled in first and the near edges last, so a frame larger than the area
    // ends with its top-left at the area's. For example, a 500-wide frame at x 0 in an area
    // spanning 0..399 first gets its right edge moved to 399, which puts its left at -100; it is
    // then moved back to left 0.
    QRect kept = frame;
    if (kept.right() > area.right())
        kept.moveRight(area.right());
    if (kept.bottom() > area.bottom())
        kept.moveBottom(area.bottom());
    if (kept.left() < area.left())
        kept.moveLeft(area.left());
    if (kept.top() < area.top())
        kept.moveTop(area.top());
    return kept;
}

void PlaceOver(QWidget* window, const QWidget* over) {
    if (!window)
        return;
    const QWidget* owner = ShownOwner(over);
    const QRect around = owner ? ScreenPlaceOf(owner) : ScreenAreaOf(nullptr);
    const QRect area = AreaOfScreenAt(around.center(), owner);
    // Only the size of the current frame is kept. Its place comes from the centre of the owner, or
    // of the primary screen's area when no owner is shown.
    QRect frame(QPoint(0, 0), window->frameGeometry().size());
    frame.moveCenter(around.center());
    window->move(KeptInside(frame, area).topLeft());
}

void KeepOnScreen(QWidget* window) {
    if (!window)
        return;
    const QRect frame = window->frameGeometry();
    const QRect kept = KeptInside(frame, AreaOfScreenAt(frame.center(), window));
    if (kept.topLeft() != frame.topLeft())
        window->move(kept.topLeft());
}
