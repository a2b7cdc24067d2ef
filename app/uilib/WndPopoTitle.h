#pragma once

#include "WndChildBase.h"

class CCxButton;

// The title strip of a popup dialog: the skin's title gradient, the dialog's caption (its
// window title) in the normal shared font, and a close button (id 2000) that closes the dialog
// as Cancel does. The dialog is dragged by the strip. In bottom mode it is a plain strip in
// the bottom colours, without caption or button. Unless the skin is flat, its outer corners are
// rounded (the upper ones in title mode, the lower ones in bottom mode).
class CWndPopoTitle : public CWndChildBase {
    Q_OBJECT
public:
    static constexpr int kId = 300;        // the strip's control id
    static constexpr int kCloseId = 2000;  // the close button's

    explicit CWndPopoTitle(QWidget* dialog, bool bottomMode = false);

    void SetHeight(int height) { m_height = height; }
    int GetHeight() const { return m_height; }
    bool IsBottomMode() const { return m_bottom; }
    // Null in bottom mode.
    CCxButton* GetCloseButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CCxButton* m_close = nullptr;
    bool m_bottom;
    int m_height = 30;
};
