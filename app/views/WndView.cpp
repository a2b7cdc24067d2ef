/*
 * Draws a channel's picture window: a lazily loaded background picture shared by every window,
 * shown until SetShowingVideo(true) turns off Qt's painting so the engine's pictures stay
 * untouched. Mouse presses, moves, releases and double-clicks are passed to the owning CWndVideo
 * with global positions.
 */
#include "WndView.h"

#include <QMouseEvent>
#include <QPainter>
#include <memory>

#include "ImgBase.h"
#include "PathManager.h"
#include "ShellFunctions.h"
#include "WndVideo.h"

namespace {

// The background of an empty video window, loaded once for every window.
CImgBase* BackgroundPicture() {
    // A function-local static, so the file is read on the first paint of any window and every
    // window then draws the same image.
    static std::unique_ptr<CImgBase> picture;
    if (!picture) {
        picture = CreateImage(1);
        picture->LoadFile(CPathManager::Instance().FindPicture(QStringLiteral("video_bk.jpg")));
    }
    return picture.get();
}

}  // namespace

CWndView::CWndView(CWndVideo* owner) : QWidget(owner), m_owner(owner) {
    // Only this widget gets its own native window; the next attribute keeps its ancestors from
    // being made native too.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    // Qt neither fills nor clears the area before painting, so nothing Qt does wipes what the
    // engine drew.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves arrive even with no button held.
    setMouseTracking(true);
}

CWndView::~CWndView() = default;

uint32_t CWndView::WindowId() {
    // winId() creates the native window if there is none yet; the id is narrowed to the 32 bits
    // the engine takes.
    return static_cast<uint32_t>(winId());
}

void CWndView::SetShowingVideo(bool on) {
    // No change leaves the attribute alone and skips a repaint.
    if (on == m_showingVideo)
        return;
    m_showingVideo = on;
    // Painted on screen with no paint engine, Qt leaves the window to the engine.
    setAttribute(Qt::WA_PaintOnScreen, on);
    update();
}

QPaintEngine* CWndView::paintEngine() const {
    return m_showingVideo ? nullptr : QWidget::paintEngine();
}

void CWndView::paintEvent(QPaintEvent*) {
    // Returning early keeps Qt from drawing over the engine's picture.
    if (m_showingVideo)
        return;
    QPainter painter(this);
    CImgBase* picture = BackgroundPicture();
    // A picture that failed to load falls back to plain black.
    if (picture && picture->IsValid())
        picture->DrawInRect(&painter, rect());
    else
        painter.fillRect(rect(), Qt::black);
}

void CWndView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Set again on every resize so the window's shape follows its new size.
    SetRoundWindowRgn(this, 5, 5);
}

void CWndView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_owner->OnLeftDown(event->globalPosition().toPoint());
    else if (event->button() == Qt::RightButton)
        m_owner->OnRightDown(event->globalPosition().toPoint());
}

void CWndView::mouseMoveEvent(QMouseEvent* event) {
    m_owner->OnMouseMove(event->globalPosition().toPoint());
}

void CWndView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_owner->OnLeftUp();
}

void CWndView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_owner->OnDoubleClick();
}
