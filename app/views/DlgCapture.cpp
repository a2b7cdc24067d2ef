/*
 * A small rounded window that, once shown, hides itself after kTimerMs, on losing activation, or
 * after a left click that posts WM_CAPTURE_CLICK to its target. The timer runs only while the
 * window is visible: showEvent starts it and hideEvent stops it. The picture, when valid, is drawn
 * inside a dark rounded frame.
 */
#include "DlgCapture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include "DrawHelpers.h"
#include "PrivateMessages.h"
#include "ShellFunctions.h"

// Qt::Tool with no frame keeps the window small and borderless, which its rounded mask needs.
CDlgCapture::CDlgCapture(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    resize(kWidth, kHeight);
}

CDlgCapture::~CDlgCapture() {
    m_timer.stop();
}

void CDlgCapture::resizeEvent(QResizeEvent*) {
    // The mask is rebuilt on every resize so the rounded corners follow the window's size.
    setMask(RoundedRegion(rect(), 8, 8));
}

void CDlgCapture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    FillSolidRect(painter, rect(), QColor(180, 180, 180));
    DrawRoundRect(painter, 1, 1, w - 1, h - 1, 6, 6, QColor(180, 180, 180));
    DrawRoundRect(painter, 2, 2, w - 2, h - 2, 6, 6, Qt::white);
    painter.setPen(QColor(40, 40, 40));
    FillRoundRect(painter, 7, 7, w - 7, h - 7, 6, 6, QColor(40, 40, 40));
    if (m_image.IsValid())
        m_image.DrawInRect(&painter, RectFromLTRB(10, 10, w - 10, h - 10));
}

void CDlgCapture::showEvent(QShowEvent* event) {
    // Each show starts the countdown again from kTimerMs.
    m_timer.start(kTimerMs, this);
    QWidget::showEvent(event);
}

void CDlgCapture::hideEvent(QHideEvent* event) {
    // Stopping on hide means a hidden window gets no late timeout.
    m_timer.stop();
    QWidget::hideEvent(event);
}

void CDlgCapture::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId())
        OnTimer(kTimerId);
    else
        QWidget::timerEvent(event);
}

void CDlgCapture::OnTimer(int id) {
    if (id != kTimerId)
        return;
    m_timer.stop();
    hide();
}

void CDlgCapture::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // With no target set, a click does nothing and the window stays up.
    if (m_target != 0) {
        PostMessageTo(m_target, WM_CAPTURE_CLICK, kClickCode, m_value);
        hide();
    }
}

bool CDlgCapture::event(QEvent* event) {
    // The event is still passed on after the hide.
    if (event->type() == QEvent::WindowDeactivate)
        hide();
    return QWidget::event(event);
}
