#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

// The mouse coming over a widget and leaving it, as the offscreen platform sends no such
// events of its own.
namespace uitest {

inline void Hover(QWidget* w) {
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(w, &enter);
}

inline void Leave(QWidget* w) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

}  // namespace uitest
