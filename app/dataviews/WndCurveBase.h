#pragma once

// The base of every chart: a one-day time axis with a zoomable view (CDrawTimeScale), a
// cursor the operator places with the mouse, the time slider under the chart (control 2012)
// and an optional vertical slider at its right (control 2013). The base lays out, paints,
// handles the mouse, the wheel (zoom with a short tip naming the level) and the sliders, and
// maps recording time stamps to seconds of the day; the charts paint their data through the
// hooks.

#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "AVFileRecords.h"
#include "DrawTimeScale.h"
#include "ImgGdiPlus.h"
#include "PrivateMessages.h"
#include "SystemTime.h"

class CWndSliderEx;
class CWndPickerSlider;

class CWndCurveBase : public QWidget {
    Q_OBJECT
public:
    enum { kTimeSliderId = 2012, kVerticalSliderId = 2013, kZoomTipTimer = 1234 };
    enum { kZoomTipMs = 500 };

    explicit CWndCurveBase(QWidget* parent = nullptr);
    ~CWndCurveBase() override;

    // Zooms to the smallest level showing a..b and refreshes.
    void SetTimeRange(double a, double b);
    void SetPickerVisible(bool visible);
    bool IsPickerVisible() const { return m_pickerShown != 0; }
    void SetLeftMargin(int pixels);
    int GetLeftMargin() const { return m_leftMargin; }
    void UpdateCursorText();

    CDrawTimeScale& TimeScale() { return m_scale; }
    const CDrawTimeScale& TimeScale() const { return m_scale; }
    QString GetCursorText() const { return m_cursorText; }
    int GetCursorX() const { return m_cursorX; }
    bool IsZoomTipShown() const { return m_zoomTipShown != 0; }
    CWndSliderEx* TimeSlider() const { return m_timeSlider; }
    CWndPickerSlider* VerticalSlider() const { return m_vSlider; }
    uintptr_t ReceiverId() const { return m_messages.Id(); }

    // The layout of the last resize (for tests and the charts).
    QRect PlotRect() const { return m_plot; }
    QRect CurveRect() const { return m_curve; }
    QRect ScaleRect() const { return m_scaleStrip; }
    QRect CursorTextStrip() const { return m_cursorStrip; }

    // Paints the whole chart as the window shows it.
    void Render(QPainter* painter);

    // Wheel steps as the mouse gives them (also for tests): a positive delta zooms in.
    void WheelZoom(int delta);

protected:
    // The hooks the charts fill in.
    virtual void DrawCurve(QPainter* painter, const QRect& area, double start, double end);
    virtual void OnTimeRangeChanged(double start, double end);
    virtual QString GetTipText(double second, const QPoint* point);
    virtual void DrawBackground(QPainter* painter, const QRect& client);
    virtual void OnDblClickTime(double second, const QPoint* point);
    virtual void OnVScroll(int position);

    // The recording the chart follows: its start date, start second of the day and first time
    // stamp. With `zoom` and "SeekGraphs" on, the view goes to the recording's span.
    void ApplyFileInfo(const PlayInfo& info, bool zoom);
    // The second of the day of a time stamp, false when it falls on another day. Stamps
    // before the first count backwards (signed), never as a huge number.
    bool StampToSecond(uint64_t stamp, int* second) const;
    // The start date plus the second as "YYYY-MM-DD hh:mm:ss".
    static QString DateAndSecond(const SYSTEMTIME& date, int64_t second);
    // The left margin that shows the widest of the row names (14-pixel bold) whole, at least
    // `minimum`.
    static int MarginForNames(const QStringList& names, int minimum);
    // Outline with 7 x 7 corner arcs.
    static void DrawRoundOutline(QPainter* painter, const QRect& rect, const QColor& colour);

    void Layout();
    // After any change of the view: cursor pixel, slider (unless `keepSlider`), hook, repaint.
    void RefreshView(bool keepSlider);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    SYSTEMTIME m_fileStart{};
    int m_startSecond = 0;
    uint64_t m_firstStamp = 0;

private:
    void OnMessage(CMessageEvent& message);
    void PlaceCursor(const QPoint& point);
    void HideZoomTip();

    CDrawTimeScale m_scale;
    CWndSliderEx* m_timeSlider = nullptr;
    CWndPickerSlider* m_vSlider = nullptr;
    int m_cursorX = 0;
    int m_dragging = 0;
    QRect m_plot;
    QRect m_scaleStrip;
    QRect m_cursorRect;
    QRect m_cursorStrip;
    QRect m_curve;
    QRect m_zoomTip;
    QRect m_sliderStrip;
    int m_zoomTipShown = 0;
    CImgGdiPlus m_cursorPicture;
    QString m_cursorText;
    int m_pickerShown = 0;
    QRect m_client;
    int m_leftMargin = 50;
    QTimer m_zoomTimer;
    CMessageReceiver m_messages;
};
