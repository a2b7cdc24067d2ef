#pragma once

#include <QPushButton>
#include <QString>
#include <memory>

#include "ColorRef.h"
#include "ImgBase.h"

// The skinned push button of every popup dialog and of the title strip: one of four pictures
// (normal, hover, pressed, disabled) stretched over the button, and a text drawn over it.
//
// The state picks the picture, the text and its colour: pressed (2) while held down, hover (1)
// while the mouse is over it, disabled (3), else normal (0). A latched button (a tab that stays
// down) shows the pressed picture except while hovered and not held. The hover text, when set,
// replaces the text while hovered, held or latched. Without pictures (or when one fails to
// load) the button draws its text over its parent's background and keeps its size.
class CCxButton : public QPushButton {
    Q_OBJECT
public:
    explicit CCxButton(QWidget* parent = nullptr);
    ~CCxButton() override;

    // With both a normal and a pressed path: normal, pressed, hover (else the pressed
    // picture) and disabled (else the normal one). With either missing: the skin's default
    // button ("btn_bk.jpg", "btn_bk_over.jpg" for hover and pressed, "btn_bk_unenable.jpg") from
    // the theme folder. An empty path is a missing one. The button then takes the normal
    // picture's size, keeping its top-left corner.
    virtual void SetImages(const QString& normal, const QString& pressed,
                           const QString& hover = QString(), const QString& disabled = QString());
    // Stores the text and shows it (UpdateText).
    void SetText(const QString& text);
    // The button's own text (QAbstractButton::text, which tooltips and accessibility read)
    // becomes the text, or the hover text when the text is empty or a single space.
    void UpdateText();
    const QString& GetText() const { return m_text; }
    void SetHoverText(const QString& text);
    const QString& GetHoverText() const { return m_hoverText; }

    // Left and top of the text in pixels; -1 centres it on that axis.
    void SetTextPos(int x, int y);
    void SetLatched(bool latched);
    bool IsLatched() const { return m_latched; }
    // Text colours of the normal state, of the hover and pressed states, and when disabled.
    void SetTextColors(COLORREF normal, COLORREF active, COLORREF disabled = 0x7F7F7F);
    // The bold shared font; otherwise the font set with SetTextFont, else the normal one.
    void SetBold(bool bold);
    void SetTextFont(const QFont& font);

    // 0 normal, 1 hover, 2 pressed, 3 disabled.
    int StateIndex() const;
    bool IsHovered() const { return m_hover; }
    // The picture of a state (0 to 3).
    const CImgBase* Image(int index) const { return m_images[index & 3].get(); }

protected:
    // Called when the mouse comes over the button and when it leaves; empty here.
    virtual void OnHoverEnter();
    virtual void OnHoverLeave();
    // The text drawn when no hover text applies.
    virtual QString BaseText() const { return m_text; }

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    QSize sizeHint() const override;

private:
    void SetHover(bool hover);

    std::unique_ptr<CImgBase> m_images[4];
    QString m_text;
    QString m_hoverText;
    int m_textX = -1;
    int m_textY = -1;
    bool m_latched = false;
    bool m_bold = false;
    bool m_hover = false;
    COLORREF m_activeColor = 0;
    COLORREF m_normalColor = 0;
    COLORREF m_disabledColor = 0x7F7F7F;
    std::unique_ptr<QFont> m_font;
};
