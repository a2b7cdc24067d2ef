#pragma once

// The picture window of a channel: a native X11 child window whose id the engine draws into.
// While no channel plays it shows the video background picture; while one plays Qt paints
// nothing into it (it is painted "on screen" with no paint engine), so a repaint, an expose or
// a resize never covers the engine's picture. Mouse input goes to the channel window.

#include <QWidget>

class CWndVideo;

class CWndView : public QWidget {
    Q_OBJECT
public:
    explicit CWndView(CWndVideo* owner);
    ~CWndView() override;

    // The X11 window id for the engine (the native window is made on first use).
    uint32_t WindowId();
    // 1 while the engine draws the channel's pictures here; 0 shows the background again.
    void SetShowingVideo(bool on);
    bool IsShowingVideo() const { return m_showingVideo; }

    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CWndVideo* m_owner;
    bool m_showingVideo = false;
};
