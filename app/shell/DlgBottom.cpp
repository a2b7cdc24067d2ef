/*
 * Paints the strip with a gradient between two fixed greys on every paint, and accepts Return,
 * Enter and Escape so they stop here instead of propagating to the parent widget.
 */
#include "DlgBottom.h"

#include <QKeyEvent>
#include <QPainter>

#include "DrawHelpers.h"

CDlgBottom::CDlgBottom(QWidget* parent) : QWidget(parent) {}

void CDlgBottom::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawGradientRect(&painter, rect(), 0xE3E3E3, 0xB1B1B1);
}

// Enter and Escape do nothing here.
void CDlgBottom::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
