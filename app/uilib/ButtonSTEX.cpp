/*
 * Draws a push button from up to five bitmaps: entry 0 for hover, 1 normal, 2 pressed, 3 disabled,
 * and 4 a grey copy made when no disabled bitmap is given. The SetBitmaps calls build each entry
 * through MakeEntry, which turns a key colour into a mask. paintEvent then draws, in order, the
 * background, the border, the entry ChooseEntry picks, optional custom text and the focus frame.
 * Hover lives in m_mouseOver: enterEvent sets it for flat buttons, and leave, focus-out, disable
 * and deactivation events clear it. Colours are COLORREF values indexed by the kColor constants.
 */
#include "ButtonSTEX.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImageReader>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {

// An empty path gives a null image, which MakeEntry turns into an absent entry. The format is
// fixed to BMP instead of being read from the file's content.
QImage ReadBmp(const QString& path) {
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path, "bmp");  // the bitmap loader reads Windows bitmaps only
    reader.setDecideFormatFromContent(false);
    return reader.read();
}

// Each pixel's grey level (0.299 R + 0.587 G + 0.114 B); masked pixels become 0x828282.
QImage GreyCopy(const QImage& bits, const QImage& mask) {
    QImage out = bits;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            // Masked pixels get a fixed mid grey and the rest their luminance, truncated, so pure
            // red (255,0,0) gives 76. The mask must be at least as large as bits, which holds for
            // MakeEntry's pairs.
            const int g =
                m[x]
                    ? 0x82
                    : int(0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]));
            line[x] = qRgb(g, g, g);
        }
    }
    return out;
}

// Every channel at three quarters; masked pixels stay as they are.
QImage DarkerCopy(const QImage& bits, const QImage& mask) {
    QImage out = bits;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < out.width(); ++x)
            if (!m[x])
                line[x] =
                    qRgb(qRed(line[x]) * 3 / 4, qGreen(line[x]) * 3 / 4, qBlue(line[x]) * 3 / 4);
    }
    return out;
}

}  // namespace

CButtonSTEX::CButtonSTEX(QWidget* parent) : QPushButton(parent) {
    SetDefaultColors();
}

CButtonSTEX::Entry CButtonSTEX::MakeEntry(const QImage& image, COLORREF key) {
    Entry e;
    // A null image gives an Entry with null bits, which HasBitmap reports as having no bitmap.
    if (image.isNull())
        return e;
    // RGB32 gives one QRgb per pixel for the scan-line casts below. The mask has one byte per
    // pixel, set to 255 where the pixel had the key colour.
    e.bits = image.convertToFormat(QImage::Format_RGB32);
    e.mask = QImage(e.bits.size(), QImage::Format_Grayscale8);
    const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    for (int y = 0; y < e.bits.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(e.bits.scanLine(y));
        uchar* m = e.mask.scanLine(y);
        for (int x = 0; x < e.bits.width(); ++x) {
            // Only the colour bits are compared and the alpha byte is ignored. Keyed pixels are
            // also set to black in bits.
            const bool keyed = (line[x] & 0xFFFFFF) == (keyRgb & 0xFFFFFF);
            m[x] = keyed ? 255 : 0;
            if (keyed)
                line[x] = qRgb(0, 0, 0);
        }
    }
    return e;
}

QImage CButtonSTEX::Composite(const QImage& bits, const QImage& mask) {
    // Masked pixels become fully transparent. Both loops stop at the smaller of the two images, so
    // a smaller mask leaves the rest of the picture opaque.
    QImage out = bits.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height() && y < mask.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < out.width() && x < mask.width(); ++x)
            if (m[x])
                line[x] = qRgba(0, 0, 0, 0);
    }
    return out;
}

int CButtonSTEX::SetBitmapFiles(const QString& over, const QString& out, const QString& pressed,
                                const QString& disabled) {
    // Every key is 0, so in bitmaps loaded this way the pure black pixels become transparent.
    return SetBitmaps(ReadBmp(over), 0, ReadBmp(out), 0, ReadBmp(pressed), 0, ReadBmp(disabled), 0);
}

int CButtonSTEX::SetBitmaps(const QImage& over, COLORREF overKey, const QImage& out,
                            COLORREF outKey, const QImage& pressed, COLORREF pressedKey,
                            const QImage& disabled, COLORREF disabledKey) {
    return SetEntries(over, overKey, &out, outKey, 0, pressed, pressedKey, disabled, disabledKey);
}

int CButtonSTEX::SetBitmaps(const QImage& over, COLORREF overKey, int outCopy,
                            const QImage& pressed, COLORREF pressedKey, const QImage& disabled,
                            COLORREF disabledKey) {
    // A null out pointer tells SetEntries to derive the normal bitmap from the hover one, as
    // outCopy asks.
    return SetEntries(over, overKey, nullptr, 0, outCopy, pressed, pressedKey, disabled,
                      disabledKey);
}

int CButtonSTEX::SetEntries(const QImage& over, COLORREF overKey, const QImage* out,
                            COLORREF outKey, int outCopy, const QImage& pressed,
                            COLORREF pressedKey, const QImage& disabled, COLORREF disabledKey) {
    // All five entries are cleared first so nothing from an earlier call remains, such as an old
    // grey copy.
    for (Entry& e : m_entries)
        e = Entry();
    // Entry 0 is made first because the out copy and the grey copy are both derived from it.
    m_entries[0] = MakeEntry(over, overKey);
    if (out) {
        m_entries[1] = MakeEntry(*out, outKey);
    } else if (!m_entries[0].bits.isNull() && (outCopy == kGreyCopy || outCopy == kDarkerCopy)) {
        const Entry& first = m_entries[0];
        m_entries[1].mask = first.mask;
        m_entries[1].bits = outCopy == kGreyCopy ? GreyCopy(first.bits, first.mask)
                                                 : DarkerCopy(first.bits, first.mask);
    }
    m_entries[2] = MakeEntry(pressed, pressedKey);
    m_entries[3] = MakeEntry(disabled, disabledKey);
    // Without a disabled bitmap, entry 4 holds a grey copy of entry 0 for DrawBitmapSlot to show
    // while the button is disabled.
    m_autoGrey = m_entries[3].bits.isNull();
    if (m_autoGrey && !m_entries[0].bits.isNull()) {
        m_entries[4].bits = GreyCopy(m_entries[0].bits, m_entries[0].mask);
        m_entries[4].mask = m_entries[0].mask;
    }
    // sizeHint depends on entry 0's size, so the layout must ask for it again.
    updateGeometry();
    update();
    return 0;
}

bool CButtonSTEX::HasBitmap(int entry) const {
    return entry >= 0 && entry < 5 && !m_entries[entry].bits.isNull();
}

void CButtonSTEX::SetSelected(bool selected) {
    m_selected = selected;
    update();
}

void CButtonSTEX::SetTextEx(const QString& text, bool centreX, bool centreY, int x, int y,
                            int unused1, int unused2, COLORREF normalColor, COLORREF hoverColor) {
    // The text is always drawn centred; where it was asked to stand is not used.
    (void)centreX;
    (void)centreY;
    (void)x;
    (void)y;
    (void)unused1;
    (void)unused2;
    m_customFont = QApplication::font();
    m_customFont.setPixelSize(12);
    // A null argument keeps the button's current text. The button's own text is then cleared, so
    // text() is empty; this turns off m_align in DrawBitmapSlot and centres the bitmap.
    m_customText = text.isNull() ? this->text() : text;
    setText(QString());
    m_colors[kColorFgOut] = normalColor;
    m_colors[kColorFgIn] = hoverColor;
    m_customReady = true;
    update();
}

void CButtonSTEX::SetFlat(bool flat) {
    m_flat = flat;
    // Only flat buttons track the mouse, so leaving flat mode drops any hover.
    if (!flat)
        m_mouseOver = false;
    update();
}

void CButtonSTEX::DrawBorder(bool draw) {
    m_drawBorder = draw;
    update();
}

void CButtonSTEX::DrawFlatFocus(bool draw) {
    m_flatFocus = draw;
    update();
}

void CButtonSTEX::SetAlwaysTrack(bool always) {
    m_alwaysTrack = always;
}

void CButtonSTEX::DrawTransparent(bool transparent) {
    m_transparent = transparent;
    update();
}

void CButtonSTEX::SetAlign(int align) {
    m_align = align;
    update();
}

void CButtonSTEX::SetMargins(int horizontal, int vertical) {
    m_marginX = horizontal;
    m_marginY = vertical;
    update();
}

void CButtonSTEX::SetPressedStyle(int style) {
    // Style 1 moves the pressed bitmap 2 pixels down; any other value leaves it in place.
    m_pressedOffset = style == 1 ? QPoint(0, 2) : QPoint(0, 0);
    update();
}

void CButtonSTEX::SetColor(int index, COLORREF color) {
    // Indexes out of range are ignored, and GetColor returns 0 for them.
    if (index >= 0 && index < kColorCount) {
        m_colors[index] = color;
        update();
    }
}

COLORREF CButtonSTEX::GetColor(int index) const {
    return index >= 0 && index < kColorCount ? m_colors[index] : 0;
}

void CButtonSTEX::SetDefaultColors() {
    const QColor face = palette().color(QPalette::Button);
    const COLORREF faceRef = RGB(face.red(), face.green(), face.blue());
    // All three backgrounds take the palette's button colour. changeEvent calls this again when
    // the application palette changes, which overwrites colours set through SetColor.
    m_colors[kColorBkIn] = m_colors[kColorBkOut] = m_colors[kColorBkFocus] = faceRef;
    m_colors[kColorFgIn] = 0xEFDFCF;
    m_colors[kColorFgOut] = 0xFFFFFF;
    m_colors[kColorFgFocus] = 0xFFFFFF;
    m_colors[kColorFgSpecial] = 0xEFDFCF;
    m_colors[kColorFgPushedCheck] = 0xFFFFFF;
    update();
}

void CButtonSTEX::SetCheck(int check) {
    if (!isCheckable())
        return;
    // Both 1 and 2 check the button and any other value unchecks it. The call does nothing on a
    // button that isn't checkable.
    setChecked(check == 1 || check == 2);
    update();
}

int CButtonSTEX::GetCheck() const {
    return isCheckable() && isChecked() ? 1 : 0;
}

int CButtonSTEX::ChooseEntry(bool pressed) const {
    int entry;
    // A checkable button always starts from entry 0. An enabled, unhovered button with no normal
    // bitmap also gets 0. enterEvent sets hover only on flat buttons, so unless SetMouseOver is
    // called from elsewhere, a non-flat button reaches entry 2 only through m_selected.
    if (isCheckable())
        entry = 0;
    else if (!isEnabled())
        entry = HasBitmap(3) ? 3 : 0;
    else if (m_mouseOver)
        entry = pressed && HasBitmap(2) ? 2 : 0;
    else
        entry = HasBitmap(1) ? 1 : 0;
    // Selection overrides the state: it picks the pressed bitmap if present, else the hover one,
    // else keeps the entry chosen above.
    if (m_selected) {
        if (HasBitmap(2))
            entry = 2;
        else if (HasBitmap(0))
            entry = 0;
    }
    return entry;
}

void CButtonSTEX::DrawBorderSlot(QPainter& painter, const QRect& r, bool pressed) {
    const QPalette& pal = palette();
    const QColor highlight = pal.color(QPalette::Light);
    const QColor light = pal.color(QPalette::Midlight);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor darkShadow = pal.color(QPalette::Shadow);
    // One line of a frame: top-left in one colour, bottom-right in another.
    auto frame = [&painter](const QRect& f, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(f.topLeft(), f.topRight());
        painter.drawLine(f.topLeft(), f.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(f.bottomLeft(), f.bottomRight());
        painter.drawLine(f.topRight(), f.bottomRight());
    };
    // When pressed, flat buttons with borders on get a sunken frame and non-flat buttons a single
    // shadow frame. When released, non-flat buttons get two raised frames, a hovered flat button
    // with borders gets a thin raised one, and the rest get none.
    if (pressed) {
        if (m_flat) {
            if (m_drawBorder)
                frame(r, shadow, highlight);
        } else {
            frame(r, shadow, shadow);
        }
    } else if (!m_flat) {
        frame(r, highlight, darkShadow);
        frame(r.adjusted(1, 1, -1, -1), light, shadow);
    } else if (m_mouseOver && m_drawBorder) {
        frame(r, highlight, shadow);
    }
}

void CButtonSTEX::DrawBitmapSlot(QPainter& painter, bool pressed) {
    const int chosen = ChooseEntry(pressed);
    const Entry& entry = m_entries[chosen];
    if (entry.bits.isNull())
        return;
    // A disabled button without its own bitmap shows the grey copy.
    const bool grey = !isEnabled() && m_autoGrey && HasBitmap(4);
    // The grey copy is drawn with the chosen entry's mask, so its keyed pixels stay transparent.
    const QImage picture = Composite(grey ? m_entries[4].bits : entry.bits, entry.mask);
    const QSize size = entry.bits.size();
    // The bitmap is centred by default: a 16×16 bitmap on a 100×30 button starts at (42, 7).
    QRect place(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    // Alignment applies only while the button has text. Align 1 puts the bitmap m_marginY from the
    // top and align 2 puts it m_marginX from the right edge; each keeps the other axis centred.
    if (!text().isEmpty()) {
        if (m_align == 1)
            place.moveTop(m_marginY);
        else if (m_align == 2)
            place.moveLeft(width() - m_marginX - size.width());
    }
    // Checkable buttons stay in place while checked.
    if (pressed && !isCheckable())
        place.translate(m_pressedOffset);
    painter.drawImage(place.topLeft(), picture);
}

void CButtonSTEX::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A checked checkable button is drawn as pressed.
    const bool pressed = isDown() || (isCheckable() && isChecked());
    const bool focus = hasFocus();
    QRect r = rect();

    if (!m_transparent) {
        // Focused or default non-flat buttons get a one-pixel black outline, and everything else
        // is drawn inside it.
        if (!m_flat && (focus || isDefault())) {
            painter.setPen(Qt::black);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
        // Hover or press picks the "in" background; otherwise focus picks the focus background,
        // and the rest get "out".
        const COLORREF fill = (m_mouseOver || pressed) ? m_colors[kColorBkIn]
                              : focus                  ? m_colors[kColorBkFocus]
                                                       : m_colors[kColorBkOut];
        painter.fillRect(r, ColorRefToQColor(fill));
    }
    DrawBorderSlot(painter, r.adjusted(0, 0, -1, -1), pressed);
    DrawBitmapSlot(painter, pressed);

    if (m_customReady && !m_customText.isEmpty()) {
        painter.setFont(m_customFont);
        painter.setPen(
            ColorRefToQColor(m_mouseOver ? m_colors[kColorFgIn] : m_colors[kColorFgOut]));
        // The custom text is centred on one line over the whole button and drawn after the bitmap,
        // so it lies on top.
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_customText);
    }
    if (focus && (!m_flat || m_flatFocus)) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // The focus frame sits 3 pixels inside the edge, and flat buttons show it only with
        // DrawFlatFocus.
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CButtonSTEX::SetMouseOver(bool over) {
    // Skips the repaint when the state hasn't changed.
    if (over == m_mouseOver)
        return;
    m_mouseOver = over;
    update();
}

// Without m_alwaysTrack, hover starts only while the application has an active window.
void CButtonSTEX::enterEvent(QEnterEvent* event) {
    // Only flat, enabled buttons track the mouse; a press begun elsewhere does not hover.
    if (m_flat && isEnabled() && !(QApplication::mouseButtons() & Qt::LeftButton) &&
        (m_alwaysTrack || QApplication::activeWindow()))
        SetMouseOver(true);
    QPushButton::enterEvent(event);
}

void CButtonSTEX::leaveEvent(QEvent* event) {
    SetMouseOver(false);
    QPushButton::leaveEvent(event);
}

void CButtonSTEX::focusOutEvent(QFocusEvent* event) {
    SetMouseOver(false);
    QPushButton::focusOutEvent(event);
}

void CButtonSTEX::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::EnabledChange:
            if (!isEnabled())
                SetMouseOver(false);
            break;
        case QEvent::ActivationChange:
            // Losing activation drops hover unless the button always tracks, matching the
            // condition in enterEvent.
            if (!isActiveWindow() && !m_alwaysTrack)
                SetMouseOver(false);
            break;
        case QEvent::ApplicationPaletteChange:  // the desktop's colours changed
            SetDefaultColors();
            break;
        default:
            break;
    }
    QPushButton::changeEvent(event);
}

QSize CButtonSTEX::sizeHint() const {
    // The hint is entry 0's size plus the margins on both sides: 16×16 with margins 4 and 2 gives
    // 24×20.
    if (HasBitmap(0))
        return m_entries[0].bits.size() + QSize(2 * m_marginX, 2 * m_marginY);
    return QPushButton::sizeHint();
}
