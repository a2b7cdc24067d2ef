/*
 * Lays out and paints a one-day time chart: Layout stacks a cursor-text strip, a scale strip and
 * the curve area above a horizontal time slider, with an optional vertical slider at the right.
 * Every change of view (wheel zoom, SetTimeRange, a time-slider message) goes through m_scale and
 * then RefreshView, which moves the cursor pixel and the slider thumb and calls the
 * OnTimeRangeChanged hook before a repaint. The mouse sets the cursor second in m_scale, and
 * Render calls the DrawBackground and DrawCurve hooks the charts override. StampToSecond and the
 * date tips count from the start date, second and first stamp that ApplyFileInfo stores.
 */
#include "WndCurveBase.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "DrawHelpers.h"
#include "PathManager.h"
#include "Setting.h"
#include "ShellFunctions.h"
#include "WndSliderEx.h"

namespace {

const QColor kFrameGrey(0x7F, 0x7F, 0x7F);

QString ThemePicture(const char* name) {
    return CPathManager::Instance().FindPicture(QString::fromLatin1(name));
}

// Exclusive right edge (left + width), one more than QRect::right(); Bottom does the same for the
// vertical edge.
int Right(const QRect& r) {
    return r.left() + r.width();
}
int Bottom(const QRect& r) {
    return r.top() + r.height();
}

}  // namespace

CWndCurveBase::CWndCurveBase(QWidget* parent)
    : QWidget(parent), m_messages(this, [this](CMessageEvent& m) { OnMessage(m); }) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);

    m_timeSlider = new CWndSliderEx(kTimeSliderId, this);
    // Both sliders report clicks and drags to m_messages for OnMessage, which tells them apart by
    // the control id in WParam.
    m_timeSlider->SetNotify(m_messages.Id(), WM_SLIDER_CLICK, WM_SLIDER_DRAG);
    m_timeSlider->SetThumbRatio(1);
    m_timeSlider->SetVertical(false);
    // The slider's position is a second of the day from 0 to 86400 and stands for the view's end
    // second.
    m_timeSlider->SetRange(0, 86400);
    m_timeSlider->SetTrackImages(ThemePicture("slider/slider_bk_left.jpg"),
                                 ThemePicture("slider/slider_bk_mid.jpg"),
                                 ThemePicture("slider/slider_bk_right.jpg"));
    m_timeSlider->SetThumbImages(ThemePicture("slider/slider_thumb_left.png"),
                                 ThemePicture("slider/slider_thumb_mid.png"),
                                 ThemePicture("slider/slider_thumb_right.png"));

    m_vSlider = new CWndPickerSlider(kVerticalSliderId, this);
    m_vSlider->SetNotify(m_messages.Id(), WM_SLIDER_CLICK, WM_SLIDER_DRAG);
    m_vSlider->SetThumbRatio(1);
    m_vSlider->SetVertical(true);
    // The slider stays hidden until SetPickerVisible shows it.
    m_vSlider->SetRange(0, 4);
    m_vSlider->hide();

    m_cursorPicture.LoadFile(ThemePicture("curve/time_scale_thumb.png"));

    // Each wheel step restarts this single-shot timer, so the zoom tip stays until 500 ms after
    // the last step.
    m_zoomTimer.setSingleShot(true);
    m_zoomTimer.setInterval(kZoomTipMs);
    connect(&m_zoomTimer, &QTimer::timeout, this, [this] { HideZoomTip(); });
    m_timeSlider->SetPos(int(m_scale.GetEnd()));
    // Until ApplyFileInfo runs, tips show today's date at midnight.
    GetLocalTimeNow(&m_fileStart);
    m_fileStart.wHour = m_fileStart.wMinute = m_fileStart.wSecond = 0;
    m_fileStart.wMilliseconds = 0;
}

CWndCurveBase::~CWndCurveBase() {
    m_zoomTimer.stop();
}

void CWndCurveBase::Layout() {
    m_client = rect();
    if (m_client.isEmpty())
        return;
    const int L = m_client.left();
    const int T = m_client.top();
    const int R = Right(m_client);
    const int B = Bottom(m_client);
    const int h = std::max(14, QFontMetrics(CreateUIFont(12, 400)).height());
    const int M = m_leftMargin;
    const int a = 12;
    // a is the time slider's height; b reserves 12 more pixels at the right, beside the fixed
    // 40-pixel gap, only while the vertical slider is shown.
    const int b = m_pickerShown ? 12 : 0;
    const int mid = ((L + M) + (R - b - 40)) / 2;
    // The strips stack from the top: h pixels of cursor text, 20 of scale, a 4-pixel gap, then the
    // curve down to 10 pixels above the slider; with h = 16 and T = 0 the scale spans 20 to 40 and
    // the curve starts at 44.
    m_plot = RectFromLTRB(L + M, T + 4, R - b - 40, B - a - 10);
    m_cursorStrip = RectFromLTRB(L + M, T + 4, R - b - 40, T + h + 4);
    m_scaleStrip = RectFromLTRB(L + M, T + h + 4, R - b - 40, T + h + 24);
    m_curve = RectFromLTRB(L + M, T + h + 28, R - b - 40, B - a - 10);
    m_zoomTip = RectFromLTRB(mid - 30, T + h + 38, mid + 30, B - a - 20);
    m_sliderStrip = RectFromLTRB(L, B - a, R, B);
    m_scale.SetRect(m_scaleStrip);
    // Inset one pixel at each side and two pixels shorter than the 12-pixel strip; std::max keeps
    // the width from going negative on a very narrow window.
    m_timeSlider->setGeometry(L + 1, B - a, std::max(0, R - L - 2), a - 2);
    if (m_pickerShown)
        m_vSlider->setGeometry(R - 48, T + h + 24, 8, std::max(0, (B - a - 10) - (T + h + 24)));
    m_cursorX = m_scale.SecondToX();
    update();
}

void CWndCurveBase::SetTimeRange(double a, double b) {
    m_scale.SetRange(a, b);
    RefreshView(false);
}

void CWndCurveBase::SetPickerVisible(bool visible) {
    // m_pickerShown is an int flag, so the bool is mapped to 0 or 1 before the comparison; an
    // unchanged state skips the relayout.
    if ((visible ? 1 : 0) == m_pickerShown)
        return;
    m_pickerShown = visible ? 1 : 0;
    m_vSlider->setVisible(visible);
    Layout();
}

void CWndCurveBase::SetLeftMargin(int pixels) {
    if (pixels == m_leftMargin)
        return;
    m_leftMargin = pixels;
    Layout();
}

void CWndCurveBase::UpdateCursorText() {
    // Passing no point means charts that use the mouse position build the text from the second
    // alone.
    m_cursorText = GetTipText(m_scale.GetCurrent(), nullptr);
    update();
}

void CWndCurveBase::RefreshView(bool keepSlider) {
    m_cursorX = m_scale.SecondToX();
    // keepSlider is true when the time slider itself caused the change, so the thumb it already
    // placed is not reset.
    if (!keepSlider) {
        m_timeSlider->SetThumbRatio(m_scale.GetThumbRatio());
        m_timeSlider->SetPos(int(m_scale.GetEnd()));
    }
    // The hook runs before update, so charts can set their data ranges to the new view before the
    // repaint.
    OnTimeRangeChanged(m_scale.GetStart(), m_scale.GetEnd());
    update();
}

void CWndCurveBase::DrawCurve(QPainter* painter, const QRect& area, double, double) {
    DrawRoundOutline(painter, area, Qt::black);
}

void CWndCurveBase::OnTimeRangeChanged(double, double) {}

QString CWndCurveBase::GetTipText(double, const QPoint*) {
    return m_scale.GetCursorText();
}

void CWndCurveBase::DrawBackground(QPainter* painter, const QRect& client) {
    // The top 40% is plain white and the rest is a gradient from white to light grey; in a
    // 100-pixel client the split falls at 40.
    const int split = client.top() + int(0.4 * client.height());
    painter->fillRect(RectFromLTRB(client.left(), client.top(), Right(client), split), Qt::white);
    DrawGradientRect(painter, RectFromLTRB(client.left(), split, Right(client), Bottom(client)),
                     0xFFFFFF, 0xE8E8E8);
}

void CWndCurveBase::OnDblClickTime(double, const QPoint*) {}

void CWndCurveBase::OnVScroll(int) {}

int CWndCurveBase::MarginForNames(const QStringList& names, int minimum) {
    // With names 60 and 42 pixels wide the margin is 68; an empty list gives `minimum`.
    const QFontMetrics metrics(CreateUIFont(14, 700));
    int widest = 0;
    for (const QString& name : names)
        widest = std::max(widest, metrics.horizontalAdvance(name));
    return std::max(minimum, widest + 8);
}

void CWndCurveBase::DrawRoundOutline(QPainter* painter, const QRect& rect, const QColor& colour) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter->save();
    painter->setPen(QPen(colour, 1));
    painter->setBrush(Qt::NoBrush);
    // Half-pixel insets put the 1-pixel pen on pixel centres, so the outline stays inside rect and
    // sharp.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    painter->restore();
}

void CWndCurveBase::ApplyFileInfo(const PlayInfo& info, bool zoom) {
    m_fileStart = info.start;
    // The recording's start in seconds since midnight, e.g. 10:30:15 gives 37815.
    m_startSecond = info.start.wHour * 3600 + info.start.wMinute * 60 + info.start.wSecond;
    if (zoom) {
        m_firstStamp = info.firstFrameTime;
        if (CSetting::Instance()->IsSeekGraphs()) {
            // The view covers the recording from its start, cut at the day's end: a 2-hour
            // recording starting at 36000 shows 36000 to 43200.
            const double end =
                std::min<double>(m_startSecond + info.durationMs / 1000, CDrawTimeScale::kDay);
            SetTimeRange(m_startSecond, end);
        }
    }
    UpdateCursorText();
}

bool CWndCurveBase::StampToSecond(uint64_t stamp, int* second) const {
    // Unsigned subtraction wraps, and the cast to a signed 64-bit value turns a stamp before
    // m_firstStamp into a negative difference in microseconds.
    const int64_t delta = int64_t(stamp - m_firstStamp);
    // Division truncates toward zero, so one is subtracted for a negative remainder to round down:
    // a delta of -1500000 gives -2 seconds, not -1.
    const int64_t s = m_startSecond + delta / 1000000 - (delta % 1000000 < 0 ? 1 : 0);
    if (s < 0 || s >= int64_t(CDrawTimeScale::kDay))
        return false;
    *second = int(s);
    return true;
}

QString CWndCurveBase::DateAndSecond(const SYSTEMTIME& date, int64_t second) {
    // Clamped to the day, so 86400 prints as 24:00:00; 3725 prints as 01:02:05.
    const int64_t s = std::clamp<int64_t>(second, 0, 86400);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.wYear, date.wMonth, date.wDay,
                             int(s / 3600), int(s % 3600 / 60), int(s % 60));
}

// Draws the background, the curve's frame lines, the scale, the chart data, the cursor picture and
// then the text overlays, so the cursor and tips lie on top of the data.
void CWndCurveBase::Render(QPainter* painter) {
    const QRect client = rect();
    if (client.isEmpty())
        return;
    if (client != m_client)
        Layout();  // a hidden window gets its resize only when shown
    DrawBackground(painter, client);
    painter->save();
    painter->setPen(QPen(kFrameGrey, 1));
    // Grey lines at the curve area's left and right; the -1 keeps them inside the exclusive edges
    // that Right and Bottom return.
    painter->drawLine(m_curve.left(), m_curve.top(), m_curve.left(), Bottom(m_curve) - 1);
    painter->drawLine(Right(m_curve) - 1, m_curve.top(), Right(m_curve) - 1, Bottom(m_curve) - 1);
    painter->restore();
    m_scale.Paint(painter, m_scaleStrip);
    DrawCurve(painter, m_curve, m_scale.GetStart(), m_scale.GetEnd());
    // The 14-pixel cursor picture, centred on the cursor pixel, is drawn only while the cursor
    // lies inside the plot.
    if (m_cursorX >= m_plot.left() && m_cursorX <= Right(m_plot)) {
        m_cursorRect = RectFromLTRB(m_cursorX - 7, m_plot.top(), m_cursorX + 7, Bottom(m_plot));
        m_cursorPicture.DrawInRect(painter, m_cursorRect);
    }
    painter->save();
    painter->setFont(CreateUIFont(12, 400));
    painter->setPen(Qt::black);
    if (!m_cursorText.isEmpty()) {
        // A 160-pixel box centred on the cursor is shifted to stay one pixel inside the client:
        // with the cursor at x = 30 and the client at 0, its left edge moves from -50 to 1.
        QRect text = RectFromLTRB(m_cursorX - 80, m_cursorStrip.top(), m_cursorX + 80,
                                  Bottom(m_cursorStrip));
        if (text.left() < client.left() + 1)
            text.moveLeft(client.left() + 1);
        if (Right(text) > Right(client) - 1)
            text.moveLeft(Right(client) - 1 - text.width());
        painter->drawText(text, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                          m_cursorText);
    }
    if (m_zoomTipShown && !m_zoomTip.isEmpty()) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QColor(0xCA, 0xCA, 0xCA));
        painter->setBrush(QColor(0xFA, 0xFA, 0xFA));
        painter->drawRoundedRect(QRectF(m_zoomTip).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter->setPen(Qt::black);
        painter->drawText(m_zoomTip, Qt::AlignCenter | Qt::TextSingleLine, m_scale.GetScaleName());
    }
    painter->restore();
}

void CWndCurveBase::resizeEvent(QResizeEvent*) {
    Layout();
}

void CWndCurveBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Render(&painter);
}

void CWndCurveBase::PlaceCursor(const QPoint& point) {
    // Only a point inside the plot moves the cursor; outside it the text is still refreshed with
    // the point, so a chart's tip can follow the mouse.
    if (m_plot.contains(point)) {
        m_cursorX = point.x();
        m_scale.SetCurrent(int(m_scale.XToSecond(point.x())));
    }
    m_cursorText = GetTipText(m_scale.GetCurrent(), &point);
    update();
}

void CWndCurveBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Dragging starts on any left press, so a press outside the plot that then moves into it
    // places the cursor.
    m_dragging = 1;
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    if (m_plot.contains(point))
        PlaceCursor(point);
}

void CWndCurveBase::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging)
        PlaceCursor(event->position().toPoint());
}

void CWndCurveBase::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragging = 0;
}

void CWndCurveBase::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // The second comes from the cursor placed by the press of the same click, not from the double
    // click's own x; only the curve area reacts, not the scale strip.
    if (event->button() == Qt::LeftButton && m_curve.contains(point))
        OnDblClickTime(m_scale.GetCurrent(), &point);
}

void CWndCurveBase::WheelZoom(int delta) {
    if (delta > 0)
        m_scale.ZoomIn();
    else
        m_scale.ZoomOut();
    RefreshView(false);
    m_zoomTipShown = 1;
    m_zoomTimer.start();
    update();
}

void CWndCurveBase::wheelEvent(QWheelEvent* event) {
    // While the shown vertical slider holds focus, the wheel does not zoom.
    if (m_pickerShown && m_vSlider->hasFocus())
        return;
    WheelZoom(event->angleDelta().y());
}

void CWndCurveBase::HideZoomTip() {
    m_zoomTipShown = 0;
    update();
}

void CWndCurveBase::OnMessage(CMessageEvent& message) {
    const int type = message.Message();
    // Only slider clicks and drags are handled; WParam carries the slider's control id and LParam
    // its position.
    if (type != WM_SLIDER_CLICK && type != WM_SLIDER_DRAG)
        return;
    int position = int(message.LParam());
    // Positions at the upper end of the slider are pinned to exactly the day's length.
    if (position / CDrawTimeScale::kDay >= 0.99)
        position = int(CDrawTimeScale::kDay);
    if (int(message.WParam()) == kTimeSliderId) {
        // The time slider moves the view's end; RefreshView(true) leaves the thumb where the
        // operator put it.
        m_scale.SetViewEnd(position);
        RefreshView(true);
    } else {
        // The rows follow the vertical slider's thumb while it is dragged, as after a click:
        // rows that stood still under a moving thumb would show other rows than it names.
        OnVScroll(int(message.LParam()));
    }
}
