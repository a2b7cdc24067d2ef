/*
 * Shows one decoded picture stretched over the whole widget, cropped by four margins read from the
 * settings at each paint, with an optional white caption centred on top. Setting a file decodes it
 * once and keeps the image, so paintEvent only crops and scales it. Left presses, right presses
 * and left double clicks each post the widget's value to their own receiver and message, and a
 * receiver of 0 turns that notification off.
 */
#include "WndImg.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "PrivateMessages.h"
#include "Setting.h"
#include "ShellFunctions.h"

CWndImg::CWndImg(QWidget* parent) : QWidget(parent), m_font(CreateUIFont(12, 400)) {
    // Each paint covers the whole rect, either with black or with the stretched picture, so Qt can
    // skip erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CWndImg::~CWndImg() = default;

bool CWndImg::SetImageFile(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // The path is stored even when LoadBitmapFile yields a null image, so HasImage stays true
    // while the window paints black.
    m_path = path;
    m_picture = LoadBitmapFile(path);
    update();
    return true;
}

void CWndImg::Clear() {
    m_path.clear();
    m_picture = QImage();
    update();
}

void CWndImg::SetCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void CWndImg::SetClickTarget(uintptr_t receiver, int message) {
    m_click = {receiver, message};
}

void CWndImg::SetDoubleClickTarget(uintptr_t receiver, int message) {
    m_doubleClick = {receiver, message};
}

void CWndImg::SetRightClickTarget(uintptr_t receiver, int message) {
    m_rightClick = {receiver, message};
}

// Right is clamped against what left leaves, and bottom against what top leaves, so the crop never
// collapses. Example: a 100×50 picture with margins {10, 20, 5, 5} gives QRect(10, 5, 70, 40); a
// left margin of 200 clamps to 99, right then clamps to 0, and a 1-pixel column remains.
QRect CWndImg::CropRect(const QSize& size, const int margins[4]) {
    const int64_t w = size.width();
    const int64_t h = size.height();
    // An empty picture size gives an empty QRect, with no margin clamping.
    if (w <= 0 || h <= 0)
        return QRect();
    const int64_t left = std::clamp<int64_t>(margins[0], 0, w - 1);
    const int64_t right = std::clamp<int64_t>(margins[1], 0, w - 1 - left);
    const int64_t top = std::clamp<int64_t>(margins[2], 0, h - 1);
    const int64_t bottom = std::clamp<int64_t>(margins[3], 0, h - 1 - top);
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(w - left - right),
                 static_cast<int>(h - top - bottom));
}

void CWndImg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
    } else {
        const CSetting* settings = CSetting::Instance();
        // Margins are read at every paint, so a changed setting shows at the next repaint without
        // reloading the picture.
        int margins[4];
        for (int i = 0; i < 4; ++i)
            margins[i] = settings->GetWndOffset(i);
        // Colour on colour: every shown pixel is one of the picture's, unblended.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(rect(), m_picture, CropRect(m_picture.size(), margins));
    }
    // The caption is drawn after the picture or the black fill, so it always lies on top of them.
    if (!m_caption.isEmpty()) {
        painter.setFont(m_font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, m_caption);
    }
}

void CWndImg::Notify(const Target& target) const {
    // The widget's value goes as wParam and 0 as lParam.
    if (target.receiver != 0)
        PostMessageTo(target.receiver, target.message, static_cast<uintptr_t>(m_value), 0);
}

void CWndImg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Notify(m_click);
    else if (event->button() == Qt::RightButton)
        Notify(m_rightClick);
    // After notifying, the press is still passed to QWidget so its default press handling runs.
    QWidget::mousePressEvent(event);
}

void CWndImg::mouseDoubleClickEvent(QMouseEvent* event) {
    // Not handed on: Qt's own handling would deliver it again as a press, a second click.
    if (event->button() == Qt::LeftButton)
        Notify(m_doubleClick);
    event->accept();
}
