/*
 * Draws the program's disk-platter picture with QPainter at any pixel size, and builds both the
 * window icon and the about box from it. The icon and the picture in the box come from the same
 * drawing routine, so they always match.
 */
#include "AboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QPixmap Platter(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    p.setPen(QPen(QColor(40, 48, 60), size / 32.0 + 0.5));
    p.setBrush(QColor(150, 160, 175));
    p.drawEllipse(box);
    p.setBrush(QColor(205, 212, 222));
    p.drawEllipse(box.adjusted(size * 0.14, size * 0.14, -size * 0.14, -size * 0.14));
    p.setBrush(QColor(40, 48, 60));
    p.drawEllipse(QPointF(size / 2.0, size / 2.0), size * 0.08, size * 0.08);
    p.setPen(QPen(QColor(200, 60, 40), size / 16.0 + 0.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(size * 0.86, size * 0.86), QPointF(size * 0.58, size * 0.52));
    return pixmap;
}

}  // namespace

QIcon CAboutDlg::ProgramIcon() {
    QIcon icon;
    // Four drawn sizes let Qt pick the closest one wherever the icon is shown.
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(Platter(size));
    return icon;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Diskwalk"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(Platter(32));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Diskwalk, Version 1.0"), this), 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The box keeps its natural height and is at least 260 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}
