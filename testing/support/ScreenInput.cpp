#include "ScreenInput.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

namespace testsupport {

namespace {

QPoint Place(QWidget* widget, QPoint at) {
    return at.isNull() ? widget->rect().center() : at;
}

// The widget the screen shows at `global`, and the place in it.
QWidget* TargetAt(QPoint global, QPoint* local) {
    QWidget* target = QApplication::widgetAt(global);
    if (target)
        *local = target->mapFromGlobal(global);
    return target;
}

QPoint g_mouse;                // where the mouse is, on the screen
QWidget* g_pressed = nullptr;  // the widget a held button was pressed on
Qt::MouseButton g_held = Qt::NoButton;

}  // namespace

void ScreenClick(QWidget* widget, QPoint at, Qt::MouseButton button,
                 Qt::KeyboardModifiers modifiers) {
    QPoint global = widget->mapToGlobal(Place(widget, at));
    QPoint local;
    if (QWidget* target = TargetAt(global, &local))
        QTest::mouseClick(target, button, modifiers, local);
    g_mouse = global;
}

void ScreenDoubleClick(QWidget* widget, QPoint at, Qt::MouseButton button) {
    QPoint global = widget->mapToGlobal(Place(widget, at));
    QPoint local;
    if (QWidget* target = TargetAt(global, &local)) {
        QTest::mouseClick(target, button, {}, local);
        QTest::mouseDClick(target, button, {}, local);
    }
    g_mouse = global;
}

void ScreenPress(QWidget* widget, QPoint at, Qt::MouseButton button) {
    QPoint global = widget->mapToGlobal(Place(widget, at));
    QPoint local;
    g_pressed = TargetAt(global, &local);
    g_held = button;
    g_mouse = global;
    if (g_pressed)
        QTest::mousePress(g_pressed, button, {}, local);
}

void ScreenMove(QWidget* widget, QPoint to) {
    QPoint global = widget->mapToGlobal(to);
    QPoint local;
    QWidget* target = g_pressed ? g_pressed : TargetAt(global, &local);
    g_mouse = global;
    if (!target)
        return;
    // QTest's move carries no button state: a move with a button held is sent as the mouse's.
    QMouseEvent move(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton,
                     g_held == Qt::NoButton ? Qt::MouseButtons() : Qt::MouseButtons(g_held),
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

void ScreenRelease(Qt::MouseButton button) {
    QPoint local;
    QWidget* target = g_pressed ? g_pressed : TargetAt(g_mouse, &local);
    if (target)
        QTest::mouseRelease(target, button, {}, target->mapFromGlobal(g_mouse));
    g_pressed = nullptr;
    g_held = Qt::NoButton;
}

void ScreenDrag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button) {
    // The mouse's path lies on the screen, fixed as the button goes down, however the widget
    // moves under it (a dragged window follows the mouse).
    const QPoint start = widget->mapToGlobal(from);
    const QPoint end = widget->mapToGlobal(to);
    ScreenPress(widget, from, button);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        ScreenMove(widget, widget->mapFromGlobal(start + (end - start) * i / kSteps));
        QApplication::processEvents();
    }
    ScreenRelease(button);
}

void ScreenWheel(QWidget* widget, QPoint at, int notches) {
    QPoint global = widget->mapToGlobal(Place(widget, at));
    QPoint local;
    QWidget* target = TargetAt(global, &local);
    g_mouse = global;
    if (!target)
        return;
    QWheelEvent wheel(local, global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

void ScreenKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        focus = QApplication::activeWindow();
    if (focus)
        QTest::keyClick(focus, key, modifiers);
}

void ScreenType(const QString& text) {
    if (QWidget* focus = QApplication::focusWidget())
        QTest::keyClicks(focus, text);
}

}  // namespace testsupport
