#pragma once

// CCxTressloButton: the owner-drawn picture button of the player's panels (control bar,
// video panel, file-type panel, title bar). Two pictures: the normal one for states 0
// (normal) and 3 (disabled), the active one for state 1 (latched, pressed, or the mouse over
// it); a caption with its own font and a colour per state. The mouse over it is followed
// through enter and leave events; the button never grabs the pointer. A picture that is
// missing or cannot be read draws nothing.

#include <QAbstractButton>
#include <QFont>
#include <memory>

#include "ColorRef.h"
#include "ImgBase.h"

class CCxTressloButton : public QAbstractButton {
    Q_OBJECT
public:
    enum State { kNormal = 0, kActive = 1, kDisabled = 3 };

    explicit CCxTressloButton(QWidget* parent = nullptr, int controlId = 0);
    ~CCxTressloButton() override;

    int GetDlgCtrlID() const { return m_controlId; }

    void SetImages(const QString& normalPath, const QString& activePath);
    void SetTextColors(COLORREF normal, COLORREF active);
    void SetText(const QString& text);
    // The latched flag.
    void SetCheck(int check);
    int GetCheck() const { return m_checked ? 1 : 0; }
    // Caption position in pixels; -1 centres it (both -1 at construction).
    void SetTextLeft(int left);
    void SetTextTop(int top);
    // Caption font of that character height in pixels and weight (400 normal, 700 bold).
    void SetFontSize(int pixels, int weight);

    // The state the button draws now.
    int DrawState() const;
    bool IsHovered() const { return m_hover; }
    COLORREF TextColor(int state) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int m_controlId;
    std::unique_ptr<CImgBase> m_normalImage;
    std::unique_ptr<CImgBase> m_activeImage;
    COLORREF m_normalColor = RGB(255, 255, 255);
    COLORREF m_activeColor = RGB(0, 0, 255);
    QString m_caption;
    QFont m_font;
    int m_textLeft = -1;
    int m_textTop = -1;
    bool m_checked = false;
    bool m_hover = false;
};
