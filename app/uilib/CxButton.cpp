/*
 * Draws a skinned push button from four CImgBase pictures, one for each state, with a text laid
 * over the chosen picture. The constructor fills every picture slot and SetImages loads files into
 * them. On each paint, StateIndex turns the down, hover, latched and enabled flags into a slot,
 * and that slot also picks the text and its colour. m_hover is kept only through SetHover, which
 * enterEvent, leaveEvent and changeEvent call; SetHover repaints and then runs the virtual hover
 * hooks. The other setters only store a value and ask for a repaint.
 */
#include "CxButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>

#include "GlobalFont.h"
#include "PathManager.h"

CCxButton::CCxButton(QWidget* parent) : QPushButton(parent) {
    // Every slot is filled here because paintEvent, sizeHint and SetImages dereference m_images
    // without a null check.
    for (auto& image : m_images)
        image = CreateImage(1);
    setCursor(Qt::PointingHandCursor);
}

CCxButton::~CCxButton() = default;

void CCxButton::SetImages(const QString& normal, const QString& pressed, const QString& hover,
                          const QString& disabled) {
    // Both paths are needed for custom pictures. With normal "a.png" and pressed "", the theme
    // defaults are loaded and "a.png" is not used.
    if (!normal.isEmpty() && !pressed.isEmpty()) {
        m_images[0]->LoadFile(normal);
        m_images[2]->LoadFile(pressed);
        m_images[1]->LoadFile(hover.isEmpty() ? pressed : hover);
        m_images[3]->LoadFile(disabled.isEmpty() ? normal : disabled);
    } else {
        const QString theme = CPathManager::Instance().GetThemePath();
        m_images[0]->LoadFile(theme + QStringLiteral("btn_bk.jpg"));
        m_images[3]->LoadFile(theme + QStringLiteral("btn_bk_unenable.jpg"));
        m_images[1]->LoadFile(theme + QStringLiteral("btn_bk_over.jpg"));
        // Hover and pressed load the same theme file, so the default button looks the same while
        // hovered and while held.
        m_images[2]->LoadFile(theme + QStringLiteral("btn_bk_over.jpg"));
    }
    // A button whose normal picture is missing keeps its size, so its text stays readable.
    if (m_images[0]->IsValid())
        resize(int(m_images[0]->GetWidth()), int(m_images[0]->GetHeight()));
    // Layouts read sizeHint again, which now reports the loaded picture's size.
    updateGeometry();
    update();
}

void CCxButton::SetText(const QString& text) {
    m_text = text;
    UpdateText();
}

void CCxButton::UpdateText() {
    // A single space counts as no text. SetText(" ") with hover text "Open" makes the button's own
    // text "Open", while m_text stays " ".
    const bool blank = m_text.isEmpty() || m_text == QLatin1String(" ");
    setText(blank ? m_hoverText : m_text);
    update();
}

void CCxButton::SetHoverText(const QString& text) {
    m_hoverText = text;
    update();
}

void CCxButton::SetTextPos(int x, int y) {
    m_textX = x;
    m_textY = y;
    update();
}

void CCxButton::SetLatched(bool latched) {
    m_latched = latched;
    update();
}

void CCxButton::SetTextColors(COLORREF normal, COLORREF active, COLORREF disabled) {
    m_normalColor = normal;
    m_activeColor = active;
    m_disabledColor = disabled;
    update();
}

void CCxButton::SetBold(bool bold) {
    m_bold = bold;
    update();
}

void CCxButton::SetTextFont(const QFont& font) {
    m_font = std::make_unique<QFont>(font);
    update();
}

int CCxButton::StateIndex() const {
    // A latched button is never 0 or 3. Hovered and not held gives 1, and held (hovered or not)
    // gives 2.
    if (m_latched)
        return (!isDown() && m_hover) ? 1 : 2;
    if (isDown())
        return 2;
    if (m_hover)
        return 1;
    // The disabled test comes after hover, so it relies on a disabled button never hovering:
    // enterEvent refuses it and changeEvent clears it.
    if (!isEnabled())
        return 3;
    return 0;
}

void CCxButton::OnHoverEnter() {}
void CCxButton::OnHoverLeave() {}

void CCxButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int index = StateIndex();
    // The picture is stretched over the whole widget, whatever its own size.
    m_images[index]->DrawInRect(&painter, rect());

    // A latched button counts as active even in the hover picture, so its hover text shows at all
    // times.
    const bool active = m_latched || index == 1 || index == 2;
    const QString text = (active && !m_hoverText.isEmpty()) ? m_hoverText : BaseText();
    if (text.isEmpty())
        return;
    const CGlobalFont& fonts = CGlobalFont::Instance();
    // A bold button ignores the font given with SetTextFont.
    const QFont& font = m_bold ? fonts.GetBoldFont() : m_font ? *m_font : fonts.GetNormalFont();
    // States 1 and 2 use the active colour, so a latched button always draws in it.
    const COLORREF color = index == 0   ? m_normalColor
                           : index == 3 ? m_disabledColor
                                        : m_activeColor;
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    // Centring uses half widths. A 80 px button with a 30 px text gives x = 40 - 15 = 25.
    const int x = m_textX != -1 ? m_textX : width() / 2 - w / 2;
    const int y = m_textY != -1 ? m_textY : height() / 2 - h / 2;
    painter.setFont(font);
    painter.setPen(ColorRefToQColor(color));
    // The box is the text's exact size, raised one pixel, so only the position decides where the
    // text lands.
    painter.drawText(QRect(x, y - 1, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     text);
}

void CCxButton::SetHover(bool hover) {
    // Leaving on an unchanged state keeps the repaint and the hooks from running twice for one
    // enter or leave.
    if (hover == m_hover)
        return;
    m_hover = hover;
    // repaint paints at once, so the new picture is on screen before the hook runs.
    repaint();
    if (hover)
        OnHoverEnter();
    else
        OnHoverLeave();
}

void CCxButton::enterEvent(QEnterEvent* event) {
    // A disabled button never hovers, nor does one the mouse enters with its button held (a
    // press begun elsewhere).
    if (isEnabled() && !(QApplication::mouseButtons() & Qt::LeftButton))
        SetHover(true);
    QPushButton::enterEvent(event);
}

void CCxButton::leaveEvent(QEvent* event) {
    SetHover(false);
    QPushButton::leaveEvent(event);
}

void CCxButton::changeEvent(QEvent* event) {
    // Without this, a button disabled while hovered would keep the hover picture, because
    // StateIndex tests hover before enabled.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        SetHover(false);
    QPushButton::changeEvent(event);
}

QSize CCxButton::sizeHint() const {
    // With a picture, the hint is exactly that picture's size; the base hint applies only without
    // one.
    if (m_images[0]->IsValid())
        return QSize(int(m_images[0]->GetWidth()), int(m_images[0]->GetHeight()));
    return QPushButton::sizeHint();
}
