/*
 * One preview cell: a CWndImg child fills the upper 70% inside a frame and the lower 30% holds
 * text lines set by SetRecord. Clicks reach the cell either from the picture, which posts to the
 * cell's own receiver, or from the cell's own mouse handlers, and both paths end in Post, which
 * forwards a click code and the cell's slot to the page. Setters first check that they run on the
 * widget's thread. Selection changes only the frame and text-area colours.
 */
#include "WndPreview.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cstdint>

#include "DrawHelpers.h"
#include "Language.h"
#include "Setting.h"
#include "UiLog.h"
#include "WndImg.h"

namespace {
const QColor kSelectedFrame(0, 0, 0xFF);  // 0xFF0000 as a COLORREF: blue
const QColor kFrame(0xAA, 0xAA, 0xAA);
const QColor kSelectedText(0xC8, 0xC8, 0xFF);  // 0xFFC8C8
const QColor kAlarmText(0xFF, 0, 0);           // 0x0000FF
// This build's text for a recording that gave no picture.
constexpr int kTextNoPicture = 93401;
}  // namespace

CWndPreview::CWndPreview(QWidget* parent)
    : QWidget(parent), m_messages(this, [this](CMessageEvent& m) { OnMessage(m); }) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_picture = new CWndImg(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->SetClickTarget(m_messages.Id(), WM_PICTURE_CLICK);
    m_picture->SetDoubleClickTarget(m_messages.Id(), WM_PICTURE_DOUBLE_CLICK);
    m_picture->SetRightClickTarget(m_messages.Id(), WM_PICTURE_RIGHT_CLICK);
}

CWndPreview::~CWndPreview() = default;

// Compares the calling thread with the thread the widget lives in; any other thread is logged at
// level 2 and refused.
bool CWndPreview::OnUiThread(const char* what) const {
    if (QThread::currentThread() == thread())
        return true;
    LogText(2, QStringLiteral("CWndPreview::%1 refused off the UI thread").arg(what));
    return false;
}

bool CWndPreview::SetImageFile(const QString& path) {
    if (!OnUiThread("SetImageFile"))
        return false;
    return m_picture->SetImageFile(path);
}

QString CWndPreview::GetImageFile() const {
    return m_picture->GetImageFile();
}

void CWndPreview::SetIndex(int index) {
    if (OnUiThread("SetIndex"))
        m_index = index;
}

void CWndPreview::SetRecord(const FileGroupRecord* group) {
    if (!OnUiThread("SetRecord"))
        return;
    // The alarm flag picks the kind text and, in paintEvent, red for all text lines.
    if (group) {
        CLanguage* language = CLanguage::Instance();
        m_alarmFlag = group->eventFlag != 0 ? 1 : 0;
        m_kind = language->GetString(m_alarmFlag ? 10160 : 10161);
        m_start = FormatDateTime(group->start);
        m_duration = FormatDurationShort(RoundedSeconds(group->durationMs));
        m_alarm = FormatAlarmTypes(*group);
    } else {
        m_alarmFlag = 0;
        m_kind.clear();
        m_start.clear();
        m_duration.clear();
        m_alarm.clear();
    }
    // Only the text area is repainted; the picture child is not touched.
    update(m_textArea);
}

void CWndPreview::ShowNoPicture(bool shown) {
    if (OnUiThread("ShowNoPicture"))
        m_picture->SetCaption(shown ? CLanguage::Instance()->GetString(kTextNoPicture) : QString());
}

QString CWndPreview::PictureNote() const {
    return m_picture->GetCaption();
}

void CWndPreview::SetSelected(bool selected) {
    if (!OnUiThread("SetSelected"))
        return;
    m_selected = selected ? 1 : 0;
    update();
}

void CWndPreview::resizeEvent(QResizeEvent*) {
    const QRect client = rect();
    const int L = client.left();
    const int T = client.top();
    const int R = client.left() + client.width();
    const int B = client.top() + client.height();
    // 70% for the picture frame: a cell 200 high gets a frame 140 high, a picture 136 high and a
    // text area 60 high.
    const int c = int(client.height() * 0.7);
    m_frame = RectFromLTRB(L, T, R, T + c);
    // The picture sits inside the frame, 4 pixels in from the left, 2 from the right and 2 from
    // top and bottom.
    m_picture->setGeometry(L + 4, T + 2, std::max(0, (R - 2) - (L + 4)), std::max(0, c - 4));
    m_textArea = RectFromLTRB(L, T + c, R, B);
}

void CWndPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(m_selected ? kSelectedFrame : kFrame, 1));
    painter.setBrush(Qt::NoBrush);
    // With antialiasing on, a one-pixel pen centred on half pixels lands on whole pixels instead
    // of smearing over two.
    painter.drawRoundedRect(QRectF(m_frame).adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Filled only when selected; otherwise the white background fill above stays.
    if (m_selected)
        painter.fillRect(m_textArea, kSelectedText);
    painter.setFont(CreateUIFont(m_textSize, 400));
    painter.setPen(m_alarmFlag ? kAlarmText : QColor(Qt::black));
    CLanguage* language = CLanguage::Instance();
    struct Line {
        int label;
        const QString* value;
    };
    // Each line pairs a label id with the field it shows; the alarm line is added while the
    // setting is on, giving three or four lines.
    std::vector<Line> lines = {{10154, &m_kind}, {11102, &m_start}, {10156, &m_duration}};
    if (CSetting::Instance()->IsShowAlarmType())
        lines.push_back({10018, &m_alarm});
    const int k = int(lines.size());
    // The text area is shared equally: 60 pixels over four lines gives 15 each; any remainder is
    // left at the bottom.
    const int step = m_textArea.height() / k;
    for (int i = 0; i < k; ++i) {
        const QRect line(m_textArea.left() + 4, m_textArea.top() + i * step, m_textArea.width() - 8,
                         step);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         language->GetString(lines[size_t(i)].label) + QStringLiteral(":") +
                             *lines[size_t(i)].value);
    }
}

void CWndPreview::Post(int code) const {
    // The click code goes in the first parameter and the slot in the second; nothing is sent until
    // SetNotify has given a receiver.
    if (m_notify)
        PostMessageTo(m_notify, WM_PREVIEW_SELECT, uintptr_t(code), m_slot);
}

void CWndPreview::OnMessage(CMessageEvent& message) {
    switch (message.Message()) {
        case WM_PICTURE_CLICK:
            Post(kClick);
            break;
        case WM_PICTURE_DOUBLE_CLICK:
            Post(kDoubleClick);
            break;
        case WM_PICTURE_RIGHT_CLICK:
            Post(kRightClick);
            break;
        default:
            break;
    }
}

void CWndPreview::mousePressEvent(QMouseEvent* event) {
    // A press on the picture was already reported by the picture itself.
    if (event->button() == Qt::LeftButton &&
        !m_picture->geometry().contains(event->position().toPoint()))
        Post(kClick);
}

// Unlike the press, the double click is posted wherever in the cell it arrives.
void CWndPreview::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Post(kDoubleClick);
}
