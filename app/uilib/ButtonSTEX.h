#pragma once

#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QString>

#include "ColorRef.h"

// A bitmap push button: four state bitmaps drawn with a colour key (pixels of the key colour
// show what lies behind), a flat or framed look with hover tracking, a forced "selected" look,
// and an optional custom text. The file panel's hour buttons are made of it.
//
// Bitmap entries: 0 mouse over, 1 mouse out, 2 pressed (also the selected look), 3 disabled,
// 4 an automatic grey copy of entry 0 drawn for a disabled button that has no entry 3.
// A checkable button is in check-box mode: a click toggles it, and it looks pressed while
// checked.
class CButtonSTEX : public QPushButton {
    Q_OBJECT
public:
    // Colour slots of SetColor.
    enum ColorIndex {
        kColorBkIn,           // background, mouse over
        kColorFgIn,           // text, mouse over
        kColorBkOut,          // background, mouse out
        kColorFgOut,          // text, mouse out
        kColorBkFocus,        // background with the focus
        kColorFgFocus,        // text with the focus
        kColorFgSpecial,      // text of the special state
        kColorFgPushedCheck,  // text of a checked check box
        kColorCount
    };
    // Special values for the second bitmap of SetBitmaps.
    static constexpr int kGreyCopy = -2;    // a grey copy of the first
    static constexpr int kDarkerCopy = -3;  // the first, 25 % darker

    explicit CButtonSTEX(QWidget* parent = nullptr);

    // Loads four BMP files (mouse over, mouse out, pressed, disabled; an empty or unreadable
    // path gives no bitmap) with black as their key colour. Returns SetBitmaps' result.
    int SetBitmapFiles(const QString& over, const QString& out, const QString& pressed,
                       const QString& disabled);
    // Replaces every bitmap. Each null image gives no entry. Without a fourth bitmap a grey copy
    // of the first is made for the disabled look. Returns 0.
    int SetBitmaps(const QImage& over, COLORREF overKey, const QImage& out, COLORREF outKey,
                   const QImage& pressed = QImage(), COLORREF pressedKey = 0,
                   const QImage& disabled = QImage(), COLORREF disabledKey = 0);
    // The same with entry 1 made from entry 0: kGreyCopy or kDarkerCopy.
    int SetBitmaps(const QImage& over, COLORREF overKey, int outCopy,
                   const QImage& pressed = QImage(), COLORREF pressedKey = 0,
                   const QImage& disabled = QImage(), COLORREF disabledKey = 0);
    bool HasBitmap(int entry) const;

    // The chosen look (a chosen hour): the pressed bitmap whatever the state.
    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    // A text drawn centred on one line over the bitmap in a 12-px font, in `normalColor`, or
    // `hoverColor` while the mouse is over the button; a null text takes the button's text. The
    // button's own text is cleared. The position arguments are kept but the text is centred.
    void SetTextEx(const QString& text, bool centreX, bool centreY, int x, int y, int unused1,
                   int unused2, COLORREF normalColor, COLORREF hoverColor);
    const QString& GetTextEx() const { return m_customText; }

    void SetFlat(bool flat);
    void DrawBorder(bool draw);
    void DrawFlatFocus(bool draw);
    // With `always` off, hover shows only while a window of the program is active.
    void SetAlwaysTrack(bool always);
    // Draws nothing behind the bitmap: the parent shows through the key colour.
    void DrawTransparent(bool transparent);
    // With a caption: 0 centred, 1 centred across at the top margin, 2 at the right margin.
    void SetAlign(int align);
    void SetMargins(int horizontal, int vertical);
    // 1: the bitmap moves 2 pixels down while pressed; 0: it stays.
    void SetPressedStyle(int style);
    void SetColor(int index, COLORREF color);
    COLORREF GetColor(int index) const;
    // Background colours from the palette's button colour, text colours their defaults.
    void SetDefaultColors();
    // Check-box mode: 1 or 2 checks, anything else clears.
    void SetCheck(int check);
    int GetCheck() const;
    bool IsMouseOver() const { return m_mouseOver; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    QSize sizeHint() const override;

private:
    struct Entry {
        QImage bits;  // RGB32; key pixels turned black
        QImage mask;  // Grayscale8; 255 where the key colour was
    };
    static Entry MakeEntry(const QImage& image, COLORREF key);
    static QImage Composite(const QImage& bits, const QImage& mask);
    int SetEntries(const QImage& over, COLORREF overKey, const QImage* out, COLORREF outKey,
                   int outCopy, const QImage& pressed, COLORREF pressedKey, const QImage& disabled,
                   COLORREF disabledKey);
    int ChooseEntry(bool pressed) const;
    void DrawBorderSlot(QPainter& painter, const QRect& rect, bool pressed);
    void DrawBitmapSlot(QPainter& painter, bool pressed);
    void SetMouseOver(bool over);

    Entry m_entries[5];
    bool m_autoGrey = true;
    bool m_flat = true;
    bool m_mouseOver = false;
    bool m_drawBorder = true;
    bool m_flatFocus = false;
    bool m_alwaysTrack = true;
    bool m_transparent = false;
    bool m_selected = false;
    int m_align = 0;
    int m_marginX = 3;
    int m_marginY = 3;
    QPoint m_pressedOffset;
    COLORREF m_colors[kColorCount] = {};
    QString m_customText;
    QFont m_customFont;
    bool m_customReady = false;
};
