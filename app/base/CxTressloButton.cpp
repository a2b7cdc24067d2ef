/*
 * Draws a picture button by hand. DrawState picks one of two loaded pictures and a caption colour
 * from the latched flag, the pressed state, hover and enablement, and paintEvent draws them. Hover
 * is tracked by enter and leave events, which repaint at once; the setters store their value and
 * schedule a repaint.
 */
#include "CxTressloButton.h"

#include <QEnterEvent>
#include <QPainter>

#include "ShellFunctions.h"

CCxTressloButton::CCxTressloButton(QWidget* parent, int controlId)
    : QAbstractButton(parent),
      m_controlId(controlId),
      m_normalImage(CreateImage(1)),
      m_activeImage(CreateImage(1)),
      m_font(CreateUIFont(12, 400)) {
    // With the hover attribute off and no focus, the hover flag comes only from enterEvent and
    // leaveEvent, and the button never takes keyboard focus.
    setAttribute(Qt::WA_Hover, false);
    setFocusPolicy(Qt::NoFocus);
}

CCxTressloButton::~CCxTressloButton() = default;

void CCxTressloButton::SetImages(const QString& normalPath, const QString& activePath) {
    // The earlier pictures are dropped before the new paths are loaded.
    m_normalImage = CreateImage(1);
    m_activeImage = CreateImage(1);
    m_normalImage->LoadFile(normalPath);
    m_activeImage->LoadFile(activePath);
    update();
}

void CCxTressloButton::SetTextColors(COLORREF normal, COLORREF active) {
    m_normalColor = normal;
    m_activeColor = active;
    update();
}

void CCxTressloButton::SetText(const QString& text) {
    m_caption = text;
    setAccessibleName(text);
    update();
}

void CCxTressloButton::SetCheck(int check) {
    m_checked = check != 0;
    repaint();
}

void CCxTressloButton::SetTextLeft(int left) {
    m_textLeft = left;
    update();
}

void CCxTressloButton::SetTextTop(int top) {
    m_textTop = top;
    update();
}

void CCxTressloButton::SetFontSize(int pixels, int weight) {
    // The pixel size is at least 1. A weight of zero or less means 400, and any weight is clamped
    // to 1..1000. Example: SetFontSize(0, 1200) gives 1 pixel at weight 1000.
    m_font.setPixelSize(std::max(pixels, 1));
    m_font.setWeight(static_cast<QFont::Weight>(std::clamp(weight > 0 ? weight : 400, 1, 1000)));
    if (!m_caption.isEmpty())
        update();
}

int CCxTressloButton::DrawState() const {
    // Latched or pressed counts as active even when the button is disabled; hover only counts
    // while it is enabled.
    if (m_checked || isDown() || (m_hover && isEnabled()))
        return kActive;
    if (!isEnabled())
        return kDisabled;
    return kNormal;
}

COLORREF CCxTressloButton::TextColor(int state) const {
    return state == kActive || state == 2 ? m_activeColor : m_normalColor;
}

QSize CCxTressloButton::sizeHint() const {
    if (m_normalImage && m_normalImage->IsValid())
        return QSize(static_cast<int>(m_normalImage->GetWidth()),
                     static_cast<int>(m_normalImage->GetHeight()));
    return QSize(30, 30);
}

void CCxTressloButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int state = DrawState();
    // The disabled state draws the normal picture; only the active state uses the other one.
    CImgBase* image = state == kActive ? m_activeImage.get() : m_normalImage.get();
    if (image && image->IsValid())
        image->DrawInRect(&painter, rect());
    if (m_caption.isEmpty())
        return;
    painter.setFont(m_font);
    painter.setPen(ColorRefToQColor(TextColor(state)));
    // With m_textLeft at -1 the caption is centred in the whole button and m_textTop is ignored.
    // Otherwise the caption starts at m_textLeft and runs from m_textTop (values below 1 mean 0)
    // down to the bottom, centred vertically there. Example: left 10 and top 0 on an 80 x 30
    // button give the box (10, 0, 70, 30).
    if (m_textLeft == -1) {
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    } else {
        const int top = m_textTop < 1 ? 0 : m_textTop;
        const QRect box(m_textLeft, top, std::max(width() - m_textLeft, 0),
                        std::max(height() - top, 0));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);
    }
}

void CCxTressloButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    repaint();
    QAbstractButton::enterEvent(event);
}

void CCxTressloButton::leaveEvent(QEvent* event) {
    m_hover = false;
    repaint();
    QAbstractButton::leaveEvent(event);
}

void CCxTressloButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}
