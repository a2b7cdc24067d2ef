/*
 * Paints a rounded outline over a flat fill and, on every resize, places its one client child,
 * made in the constructor and tagged with kClientId, at (1,1) four pixels narrower and shorter,
 * then rounds the window's corners.
 */
#include "WndFrame.h"

#include <QPainter>

#include "ShellFunctions.h"

CWndFrame::CWndFrame(QWidget* parent) : QWidget(parent), m_client(new QWidget(this)) {
    m_client->setProperty("controlId", int(kClientId));
    m_client->show();
}

CWndFrame::~CWndFrame() = default;

void CWndFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, QColor(242, 242, 242));
    DrawRoundRect(painter, r.left(), r.top(), r.left() + r.width() - 1, r.top() + r.height() - 1, 8,
                  8, QColor(127, 127, 127));
}

void CWndFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_client->setGeometry(1, 1, std::max(0, width() - 4), std::max(0, height() - 4));
    SetRoundWindowRgn(this, 5, 5);
}
