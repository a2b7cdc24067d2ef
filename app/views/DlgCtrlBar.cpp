/*
 * Builds the play-control strip: a row of picture buttons from a fixed table, the sound button,
 * the progress and volume bars, and four painted texts. The constructor creates every child before
 * calling Layout, because Layout needs them all. Layout fits the row to the width with FitRow,
 * places the bars and the text strip, then recomputes the clip marks, whose places scale with the
 * progress bar's width. Button clicks and forwarded notifications are posted to the receiver set
 * by SetNotifyWnd. paintEvent asks PlaceTexts which texts fit, then draws the background, texts,
 * marks and separators.
 */
#include "DlgCtrlBar.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "ColorRef.h"
#include "CxTressloButton.h"
#include "DebugTrace.h"
#include "ImgBase.h"
#include "Language.h"
#include "PlayRateText.h"
#include "PrivateMessages.h"
#include "Setting.h"
#include "ShellFunctions.h"
#include "StaticProgress.h"

namespace {

// The full button size. FitRow's fixed spacings all use it, and Layout centres smaller buttons in
// a row this tall.
constexpr int kButtonSize = 30;
// Buttons of a bar too narrow for 30 pixels shrink no further (their pictures scale down).
constexpr int kSmallestButton = 16;
constexpr int kSeparatorWidth = 3;
// Layout places at most this many separators; m_separator holds two rectangles.
constexpr int kSeparatorCount = 2;
// For full-size buttons the row's top lies this far above the bar's bottom: 70 - 37 = 33.
constexpr int kButtonRowFromBottom = 37;
// The texts' font size and the least room between two texts.
constexpr int kTextSize = 14;
constexpr int kTextGap = 8;
// Right part of the bar kept for the sound button and the volume slider.
constexpr int kRightPart = 124;
// Mark squares are this many pixels on a side and sit at this y, just below the progress bar,
// which Layout puts at y 18 with a height of 7.
constexpr int kMarkSize = 7;
constexpr int kMarkTop = 25;
constexpr COLORREF kTextColour = RGB(50, 50, 255);

// One row button: its id, the base name of its pictures, and the language number used for both its
// tooltip and its accessible name.
struct ButtonSpec {
    int id;
    const char* picture;  // its active picture ends in "_sel"; null: set apart
    int tooltip;          // language number
};

// The buttons in the order of the row; the sound button stands beside the progress bar.
constexpr ButtonSpec kButtons[] = {
    {CDlgCtrlBar::IDC_BTN_PLAY, "play", 10006},
    {CDlgCtrlBar::IDC_BTN_STOP, "stop", 10008},
    {CDlgCtrlBar::IDC_BTN_SLOW, "slow", 10011},
    {CDlgCtrlBar::IDC_BTN_PRIOR_FRAME, "prior_frame", 92401},
    {CDlgCtrlBar::IDC_BTN_NEXT_FRAME, "next_frame", 92402},
    {CDlgCtrlBar::IDC_BTN_FAST, "fast", 10012},
    {CDlgCtrlBar::IDC_BTN_PRIOR_SECTION, "prior_section", 10009},
    {CDlgCtrlBar::IDC_BTN_NEXT_SECTION, "next_section", 10010},
    {CDlgCtrlBar::IDC_BTN_CAPTURE, "capture", 10618},
    {CDlgCtrlBar::IDC_BTN_AVI, "avi", 10619},
    {CDlgCtrlBar::IDC_BTN_GPS, "gps", 11005},
    {CDlgCtrlBar::IDC_BTN_REPORT, nullptr, 10633},
    {CDlgCtrlBar::IDC_BTN_WND1, "wnd_1", 10609},
    {CDlgCtrlBar::IDC_BTN_WND4, "wnd_4", 10610},
    {CDlgCtrlBar::IDC_BTN_WND9, "wnd_9", 10611},
    {CDlgCtrlBar::IDC_BTN_FULLSCREEN, "fullscreen", 10620},
    {CDlgCtrlBar::IDC_BTN_MAGNIFY, "magnify", 10041},
    {CDlgCtrlBar::IDC_BTN_SHRINK, "shrink", 10042},
    {CDlgCtrlBar::IDC_BTN_AVITIME, "avitime", 11069},
};

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

// The width a row spaced so takes, with its margin at both ends.
int RowExtent(const CDlgCtrlBar::RowFit& fit, int buttons, int separators) {
    // A separator takes the place of a plain gap. A row of 19 buttons with 2 separators therefore
    // has 16 plain gaps, and at the roomiest spacing it needs 12 + 570 + 32 + 14 = 628 pixels.
    const int gaps = std::max(0, buttons - 1 - separators);
    return 2 * fit.margin + buttons * fit.size + gaps * fit.gap + separators * fit.separatorGap;
}

// What follows the first blank of a time text ("2024-05-02 14:08:30" reads "14:08:30"); the
// whole text when it has none.
QString AfterDate(const QString& text) {
    const int blank = text.indexOf(QLatin1Char(' '));
    // indexOf gives -1 when there is no blank; mid(blank + 1) drops the blank itself.
    return blank < 0 ? text : text.mid(blank + 1);
}

}  // namespace

CDlgCtrlBar::CDlgCtrlBar(QWidget* parent) : QWidget(parent), m_separatorPicture(CreateImage(1)) {
    setWindowTitle(QStringLiteral("这是CDlgCtrlBar!"));
    // paintEvent fills the whole rectangle before drawing, so Qt need not erase the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // This setting is read only here. The report button's visibility and the row's button count
    // follow it for the bar's life.
    m_showReport = CSetting::Instance()->IsShowAlarmType() != 0;
    // Any other message reaching this receiver is ignored.
    m_receiver = std::make_unique<CMessageReceiver>([this](CMessageEvent& m) {
        // Passed on unchanged to the video view.
        if (m.Message() == WM_CTRLBAR_NOTIFY)
            PostMessageTo(m_notify, m.Message(), m.WBlock(), m.LBlock(), m.WParam(), m.LParam());
    });

    // m_rowOrder records the table order that Layout walks. The sound button stays out of it
    // because Layout places it beside the progress bar instead.
    for (const ButtonSpec& spec : kButtons) {
        AddButton(spec.id, spec.picture, spec.tooltip);
        m_rowOrder.push_back(spec.id);
    }
    // The sound button is added without pictures; SetSoundButton below gives it some.
    AddButton(IDC_BTN_SOUND, nullptr, 10014);
    // The picture sheet's button is the report's; the picture is named in upper case.
    GetButton(IDC_BTN_REPORT)
        ->SetImages(PicturePath(QStringLiteral("report.JPG")),
                    PicturePath(QStringLiteral("report_sel.jpg")));
    // The play button starts with its play pictures and play tooltip, as nothing plays yet, and
    // the sound button starts in its on state.
    SetPlayButton(true);
    SetSoundButton(true);

    // The bars are created after the buttons and before Layout, which sizes them and reads the
    // progress bar's width for the marks.
    m_progress = new CStaticProgress(IDC_PROGRESS, this);
    m_progress->setObjectName(QStringLiteral("progress%1").arg(IDC_PROGRESS));
    m_progress->SetBitmaps(PicturePath(QStringLiteral("progress.bmp")),
                           PicturePath(QStringLiteral("progress_sel.bmp")));
    m_progress->SetThumbBitmap(PicturePath(QStringLiteral("progress_thumb.bmp")));
    m_progress->SetCursorId(CStaticProgress::kHandCursor);
    m_progress->SetRange(0, 100);
    m_volume = new CStaticProgress(IDC_SLIDER_SOUND, this);
    m_volume->setObjectName(QStringLiteral("slider%1").arg(IDC_SLIDER_SOUND));
    m_volume->SetBitmaps(PicturePath(QStringLiteral("slider_sound.bmp")),
                         PicturePath(QStringLiteral("slider_sound_sel.bmp")));
    m_volume->SetThumbBitmap(PicturePath(QStringLiteral("slider_sound_thumb.bmp")));
    m_volume->SetCursorId(CStaticProgress::kHandCursor);
    m_volume->SetRange(0, 100);

    // If the file is missing, the picture stays invalid and paintEvent skips the separators.
    m_separatorPicture->LoadFile(PicturePath(QStringLiteral("ctrl_separator.jpg")));
    // No span, position or clock until a recording opens: nothing is shown that no recording
    // holds.
    m_speedText = PlayRateText(0);
    // When the setting hides the report button, it also drops out of the row that Layout spaces.
    GetButton(IDC_BTN_REPORT)->setVisible(m_showReport);
    // The height is fixed before the first Layout, because the button row is placed from the
    // bottom edge.
    resize(width(), kHeight);
    Layout();
}

CDlgCtrlBar::~CDlgCtrlBar() = default;

QString CDlgCtrlBar::PicturePath(const QString& name) const {
    // The theme path is read on every call, so every picture name resolves under the theme's
    // play_ctrl_bar folder.
    return CSetting::Instance()->GetThemePath() + QStringLiteral("play_ctrl_bar/") + name;
}

void CDlgCtrlBar::AddButton(int id, const char* picture, int tooltip) {
    // Parented to the bar, each button is deleted by Qt along with the bar; m_buttons only points
    // to it.
    auto* button = new CCxTressloButton(this, id);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    button->setToolTip(Text(tooltip));
    button->setAccessibleName(Text(tooltip));
    // A second button with the same id would replace the first in the map; each id is added once
    // here.
    m_buttons[id] = button;
    if (picture)
        SetButtonPictures(id, QString::fromLatin1(picture));
    // The id is captured by value, so each button reports its own id.
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommandButton(id); });
}

void CDlgCtrlBar::SetButtonPictures(int id, const QString& picture) {
    // name.jpg is the normal picture and name_sel.jpg the active one. For example, "wnd_4" loads
    // wnd_4.jpg and wnd_4_sel.jpg.
    GetButton(id)->SetImages(PicturePath(picture + QStringLiteral(".jpg")),
                             PicturePath(picture + QStringLiteral("_sel.jpg")));
}

CCxTressloButton* CDlgCtrlBar::GetButton(int id) const {
    const auto it = m_buttons.find(id);
    // Returns nullptr for an id never added; every id this file passes was added by the
    // constructor.
    return it == m_buttons.end() ? nullptr : it->second;
}

std::vector<int> CDlgCtrlBar::ButtonIds() const {
    std::vector<int> ids = m_rowOrder;
    ids.push_back(IDC_BTN_SOUND);
    return ids;
}

void CDlgCtrlBar::SetNotifyWnd(uintptr_t receiver) {
    m_notify = receiver;
    // Both bars get the same receiver, so their notifications reach the video view without going
    // through this bar.
    m_progress->SetNotifyWnd(receiver);
    m_volume->SetNotifyWnd(receiver);
}

uintptr_t CDlgCtrlBar::GetReceiverId() const {
    return m_receiver->Id();
}

// Buttons and texts ------------------------------------------------------------------------

void CDlgCtrlBar::OnCommandButton(int id) {
    // Before a receiver is set, a click is dropped; the trace is written either way.
    if (m_notify != 0)
        PostMessageTo(m_notify, WM_CTRLBAR_COMMAND, static_cast<uintptr_t>(id), 0);
    DebugTrace("CDlgCtrlBar::OnCommandButton()\n");
}

void CDlgCtrlBar::SetPlayButton(bool paused) {
    // paused = true gives the play pictures and tooltip 10006; false gives the pause pictures and
    // 10007.
    SetButtonPictures(IDC_BTN_PLAY, paused ? QStringLiteral("play") : QStringLiteral("pause"));
    GetButton(IDC_BTN_PLAY)->setToolTip(Text(paused ? 10006 : 10007));
}

void CDlgCtrlBar::SetSoundButton(bool on) {
    // Both picture slots get the same file, so the button's look does not change when it is
    // active.
    const QString picture =
        PicturePath(on ? QStringLiteral("sound.jpg") : QStringLiteral("sound_x.jpg"));
    GetButton(IDC_BTN_SOUND)->SetImages(picture, picture);
}

void CDlgCtrlBar::ResetZoomButtons() {
    for (int id : {IDC_BTN_MAGNIFY, IDC_BTN_SHRINK}) {
        SetButtonPictures(
            id, id == IDC_BTN_MAGNIFY ? QStringLiteral("magnify") : QStringLiteral("shrink"));
        // Besides getting their normal pictures back, both zoom buttons lose their checked state.
        GetButton(id)->SetCheck(0);
    }
}

void CDlgCtrlBar::SetFileInfo(const PlayInfo& info, int durationSeconds) {
    // A negative duration counts as 0, which also leaves every mark empty in MarkRect.
    m_duration = std::max(durationSeconds, 0);
    m_start = info.start;
    SYSTEMTIME end{};
    // The end is start plus duration, and only its time of day is appended. A start of 23:59:00
    // with 120 seconds appends "--00:01:00".
    AddSecondsUtc(&end, m_start, m_duration);
    m_spanText = FormatDateTime(m_start) +
                 QString::asprintf("--%02d:%02d:%02d", end.wHour, end.wMinute, end.wSecond);
    // The clock shows the start until the first SetPlayTime.
    m_clockText = FormatDateTime(m_start);
    // Marks scale with m_duration, so they are placed again for the new length.
    RefreshClipMarks();
    update();
}

void CDlgCtrlBar::SetPlayTime(int seconds) {
    // Play that stands at its end reads the length, never beyond it.
    if (m_duration > 0)
        seconds = std::min(seconds, m_duration);
    seconds = std::max(seconds, 0);
    m_positionText = FormatDuration(seconds) + QLatin1Char('/') + FormatDuration(m_duration);
    SYSTEMTIME now{};
    AddSecondsUtc(&now, m_start, seconds);
    m_clockText = FormatDateTime(now);
    // Only the text strip, from the top down to two pixels below the time rectangle, is repainted;
    // buttons and marks are left alone.
    update(0, 0, width(), m_timeRect.bottom() + 2);
}

void CDlgCtrlBar::ClearFileInfo() {
    m_duration = 0;
    m_start = SYSTEMTIME{};
    m_positionText.clear();
    m_spanText.clear();
    m_clockText.clear();
    RefreshClipMarks();
    update();
}

void CDlgCtrlBar::RefreshSpeed() {
    // Without an owner, the text shows rate 0.
    m_speedText = PlayRateText(m_owner ? m_owner->GetPlayRate() : 0);
    // A wider speed text moves the span beside it.
    update(0, 0, width(), m_timeRect.bottom() + 2);
}

// Clip marks -------------------------------------------------------------------------------

QRect CDlgCtrlBar::MarkRect(int second, int durationSeconds, int width) {
    // -1 is the unset second, and a duration of 0 would make the division below meaningless.
    if (durationSeconds <= 0 || second == -1)
        return QRect();
    // The mark's left edge is the second's share of the bar width plus one mark width. Second 30
    // of 120 on a 400-pixel bar gives 100 + 7 = 107. The double keeps the fraction from truncating
    // to 0.
    const int left =
        static_cast<int>(static_cast<double>(second) / durationSeconds * width) + kMarkSize;
    return QRect(left, kMarkTop, kMarkSize, kMarkSize);
}

QRect CDlgCtrlBar::MarkFor(int second) const {
    // This uses the progress bar's current width, so marks must be refreshed after that bar is
    // resized.
    return MarkRect(second, m_duration, m_progress->width());
}

void CDlgCtrlBar::RefreshClipMarks() {
    // The old rectangles are kept so the marks' former places are repainted too; a moved or
    // cleared mark then disappears there.
    const QRect oldA = m_markA;
    const QRect oldB = m_markB;
    // With no owner, the marks being set are empty.
    m_markA = m_owner ? MarkFor(m_owner->GetClipStart()) : QRect();
    m_markB = m_owner ? MarkFor(m_owner->GetClipEnd()) : QRect();
    // Stored clips keep their seconds; only their rectangles are recomputed.
    for (ClipMark& mark : m_clipMarks) {
        mark.startMark = MarkFor(mark.start);
        mark.endMark = MarkFor(mark.end);
    }
    update(oldA);
    update(oldB);
    update(m_markA);
    update(m_markB);
}

void CDlgCtrlBar::AddClipMark(int start, int end) {
    ClipMark mark;
    mark.start = start;
    mark.end = end;
    mark.startMark = MarkFor(start);
    mark.endMark = MarkFor(end);
    m_clipMarks.push_back(mark);
    update(mark.startMark);
    update(mark.endMark);
}

void CDlgCtrlBar::RemoveClipMark(int index) {
    // An out-of-range index is ignored.
    if (index < 0 || index >= static_cast<int>(m_clipMarks.size()))
        return;
    // The mark is copied before erasing, so its rectangles can still be repainted afterwards.
    const ClipMark mark = m_clipMarks[static_cast<size_t>(index)];
    m_clipMarks.erase(m_clipMarks.begin() + index);
    update(mark.startMark);
    update(mark.endMark);
}

void CDlgCtrlBar::ClearClipMarks() {
    m_clipMarks.clear();
    // This repaints the whole mark band across the bar, y 25 to 31, rather than mark by mark.
    update(0, kMarkTop, width(), kMarkSize);
}

// Layout and painting ----------------------------------------------------------------------

CDlgCtrlBar::RowFit CDlgCtrlBar::FitRow(int width, int buttons, int separators) {
    // From the roomiest spacing to buttons touching each other with the margins halved.
    static constexpr RowFit kFits[] = {{6, 30, 2, 7}, {6, 30, 1, 7}, {6, 30, 0, 7}, {3, 30, 0, 5}};
    // The first spacing whose row fits is taken. With 19 buttons and 2 separators, the four
    // spacings need 628, 612, 596 and 586 pixels.
    for (const RowFit& fit : kFits) {
        if (RowExtent(fit, buttons, separators) <= width)
            return fit;
    }
    // When even the tightest spacing is too wide, the buttons share what remains. For width 400:
    // 400 - 6 - 10 = 384, and 384 / 19 = 20, giving 20-pixel buttons. The clamp keeps the size
    // between 16 and 30, and max(buttons, 1) avoids a division by zero.
    RowFit small = kFits[std::size(kFits) - 1];
    const int room = width - 2 * small.margin - separators * small.separatorGap;
    small.size = std::clamp(room / std::max(buttons, 1), kSmallestButton, kButtonSize);
    return small;
}

CDlgCtrlBar::TextPlaces CDlgCtrlBar::PlaceTexts() const {
    TextPlaces places;
    // This is the same font paintEvent draws with, so measured widths match what is drawn.
    const QFontMetrics metrics(CreateUIFont(kTextSize, 400));
    const auto widthOf = [&metrics](const QString& text) {
        return text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    };
    const int top = m_timeRect.top();
    const int height = m_timeRect.height();
    // The speed text takes at least the speed rectangle's 30 pixels and grows with its text, which
    // pushes the span's left edge to the right.
    const int speedWidth = std::max(m_speedRect.width(), widthOf(m_speedText));
    places.speed = QRect(m_speedRect.left(), top, speedWidth, height);
    const int positionWidth = widthOf(m_positionText);
    // The position text is right-aligned to the time rectangle's right edge.
    places.position = QRect(m_timeRect.right() + 1 - positionWidth, top, positionWidth, height);
    // Span and clock share the room between left and right, keeping kTextGap from the texts on
    // either side.
    const int left = std::max(m_timeRect.left(), places.speed.right() + 1 + kTextGap);
    const int right = places.position.left() - kTextGap;

    // The span with its date, else with its times alone, else none; the clock centred on the
    // bar and moved aside as far as the texts beside it need, with its date only while the
    // main window is maximised. The first pair that fits is drawn.
    const QWidget* main = window();
    QStringList clocks;
    // Without clock text, clocks stays empty, no pair can be returned, and only the span is kept.
    if (!m_clockText.isEmpty()) {
        if (main && main->isMaximized())
            clocks << m_clockText;
        clocks << AfterDate(m_clockText);
    }
    // The empty third span lets a clock be placed even when no span fits.
    const QString spans[] = {m_spanText, AfterDate(m_spanText), QString()};
    // The first span that fits is kept even if no clock fits beside it. Shorter spans are then
    // tried only to make room for a clock, and replace the kept span when one does.
    bool spanPlaced = false;
    for (const QString& span : spans) {
        const int spanWidth = widthOf(span);
        if (left + spanWidth > right)
            continue;
        if (!spanPlaced) {
            places.spanText = span;
            places.span = spanWidth > 0 ? QRect(left, top, spanWidth, height) : QRect();
            spanPlaced = true;
        }
        const int clockLeft = spanWidth > 0 ? left + spanWidth + kTextGap : left;
        for (const QString& clock : clocks) {
            const int clockWidth = widthOf(clock);
            // Passing this test ensures clockLeft <= right - clockWidth, so the clamp below always
            // gets a valid range.
            if (clockLeft + clockWidth > right)
                continue;
            // The clock is centred on the bar when possible. On an 800-pixel bar with a 60-pixel
            // clock that gives 370; if clockLeft is 400, the clock moves to 400.
            const int x = std::clamp(width() / 2 - clockWidth / 2, clockLeft, right - clockWidth);
            places.spanText = span;
            places.span = spanWidth > 0 ? QRect(left, top, spanWidth, height) : QRect();
            places.clockText = clock;
            places.clock = QRect(x, top, clockWidth, height);
            return places;
        }
    }
    // This is reached when no clock fits with any span. The places then hold the first fitting
    // span, or none at all.
    return places;
}

void CDlgCtrlBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

void CDlgCtrlBar::Layout() {
    const int w = width();
    const int bottom = height();
    // On an 800-pixel bar, the progress bar is 676 pixels wide from x 10, the sound button stands
    // at 702 and the volume slider at 723.
    const int progressWidth = std::max(w - kRightPart, 0);
    // The time strip runs from x 40 to 125 pixels short of the right edge, y 2 to 13. On a bar
    // narrower than 164 pixels it has no width.
    m_timeRect = QRect(QPoint(40, 2), QPoint(std::max(w - kRightPart, 40) - 1, 13));
    m_speedRect = QRect(QPoint(10, 2), QPoint(39, 13));
    m_progress->setGeometry(10, 18, progressWidth, 7);
    GetButton(IDC_BTN_SOUND)->setGeometry(10 + progressWidth + 16, 15, 15, 14);
    m_volume->setGeometry(w - 77, 17, 61, 9);

    // A separator follows the previous-recording pair and the export group. A bar too narrow
    // for the roomiest spacing closes the gaps first and shrinks the buttons last, so that
    // every button stays inside it.
    const int groupEnd = m_showReport ? IDC_BTN_GPS : IDC_BTN_AVI;
    // The row holds 19 buttons, or 18 when the report button is hidden.
    const int shown = static_cast<int>(m_rowOrder.size()) - (m_showReport ? 0 : 1);
    const RowFit fit = FitRow(w, shown, kSeparatorCount);
    // Smaller buttons are centred in the 30-pixel row; size 20 moves the top down by 5.
    const int top = bottom - kButtonRowFromBottom + (kButtonSize - fit.size) / 2;
    int x = fit.margin;
    int separator = 0;
    for (int id : m_rowOrder) {
        CCxTressloButton* button = GetButton(id);
        if (id == IDC_BTN_REPORT && !m_showReport)
            continue;
        button->setGeometry(x, top, fit.size, fit.size);
        // The count check keeps the index inside m_separator's two entries.
        if ((id == IDC_BTN_NEXT_SECTION || id == groupEnd) && separator < kSeparatorCount) {
            // The 3-pixel separator is centred in its gap: a gap of 7 puts it 2 pixels after the
            // button.
            m_separator[separator++] =
                QRect(x + fit.size + (fit.separatorGap - kSeparatorWidth) / 2, top, kSeparatorWidth,
                      fit.size);
            x += fit.size + fit.separatorGap;
        } else {
            x += fit.size + fit.gap;
        }
    }
    // The marks depend on the progress bar's new width.
    RefreshClipMarks();
    update();
}

void CDlgCtrlBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // Background: the left and right ends and the stretched middle.
    painter.fillRect(rect(), palette().window());
    StretchBitmapFile(painter, PicturePath(QStringLiteral("ctrl_bk_left.bmp")), QRect(0, 0, 5, h));
    StretchBitmapFile(painter, PicturePath(QStringLiteral("ctrl_bk_right.bmp")),
                      QRect(w - 5, 0, 5, h));
    StretchBitmapFile(painter, PicturePath(QStringLiteral("ctrl_bk_mid.bmp")),
                      QRect(5, 0, std::max(w - 10, 0), h));

    painter.setFont(CreateUIFont(kTextSize, 400));
    painter.setPen(ColorRefToQColor(kTextColour));
    const TextPlaces places = PlaceTexts();
    const auto drawText = [&painter](const QRect& place, const QString& text) {
        if (!place.isEmpty())
            painter.drawText(place, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    };
    // Position and speed draw their member texts. Span and clock draw the texts PlaceTexts chose,
    // which may have the date dropped.
    drawText(places.position, m_positionText);
    drawText(places.span, places.spanText);
    drawText(places.clock, places.clockText);
    drawText(places.speed, m_speedText);

    // Clip marks: the start green, the end red.
    painter.setPen(Qt::NoPen);
    auto drawMark = [&](const QRect& mark, const QColor& colour) {
        if (!mark.isEmpty())
            FillRoundRect(painter, mark.left(), mark.top(), mark.right() + 1, mark.bottom() + 1, 5,
                          5, colour);
    };
    // The A and B marks being set are drawn first, then every stored clip.
    drawMark(m_markA, QColor(0, 255, 0));
    drawMark(m_markB, QColor(255, 0, 0));
    for (const ClipMark& mark : m_clipMarks) {
        drawMark(mark.startMark, QColor(0, 255, 0));
        drawMark(mark.endMark, QColor(255, 0, 0));
    }
    for (const QRect& separator : m_separator) {
        // Separators Layout never placed are empty and skipped, and all are skipped when the
        // picture failed to load.
        if (!separator.isEmpty() && m_separatorPicture->IsValid())
            m_separatorPicture->DrawInRect(&painter, separator);
    }
}
