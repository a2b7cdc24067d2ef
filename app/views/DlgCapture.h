#pragma once

// CDlgCapture: a small rounded thumbnail window (80 x 60) of the video panel. Shown, it hides
// itself after two seconds or when it loses activation; a click tells its target
// (WM_CAPTURE_CLICK, 1030, its value) and hides it. Nothing in the program gives it a picture
// or shows it yet: the panel makes it, hides it with itself and in full screen.

#include <QBasicTimer>
#include <QWidget>
#include <cstdint>

#include "ImgGdiPlus.h"

class CDlgCapture : public QWidget {
    Q_OBJECT
public:
    enum { IDD = 165, kTimerId = 1234, kTimerMs = 2000, kClickCode = 1030 };
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 60;

    explicit CDlgCapture(QWidget* parent = nullptr);
    ~CDlgCapture() override;

    // The receiver told of a click (0: none) and the value it gets.
    void SetTarget(uintptr_t receiver) { m_target = receiver; }
    void SetValue(intptr_t value) { m_value = value; }
    bool IsTimerRunning() const { return m_timer.isActive(); }
    // Timer 1234 fired: the window hides.
    void OnTimer(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;

private:
    CImgGdiPlus m_image;
    intptr_t m_value = 0;
    uintptr_t m_target = 0;
    QBasicTimer m_timer;
};
