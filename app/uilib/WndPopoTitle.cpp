/*
 * Draws a popup dialog's title or bottom strip and, in title mode, wires its close button. The
 * constructor builds the button from the style folder's pictures and connects it to the parent's
 * close(). resizeEvent keeps the button at the right edge and rounds or clears the strip's mask.
 * paintEvent draws the skin gradient and, in title mode, the parent's window title.
 */
#include "WndPopoTitle.h"

#include <QPainter>

#include "CxButton.h"
#include "DrawHelpers.h"
#include "GlobalFont.h"
#include "PathManager.h"

CWndPopoTitle::CWndPopoTitle(QWidget* dialog, bool bottomMode)
    : CWndChildBase(dialog), m_bottom(bottomMode) {
    // The object name is the strip's id as text, as is the button's 2000 below.
    setObjectName(QStringLiteral("300"));
    if (m_bottom)
        return;
    m_close = new CCxButton(this);
    m_close->setObjectName(QStringLiteral("2000"));
    m_close->setFocusPolicy(Qt::TabFocus);
    const QString theme = CPathManager::Instance().GetThemePath();
    const QString exit = theme + QStringLiteral("dlg_btn_exit.jpg");
    const QString over = theme + QStringLiteral("dlg_btn_exit_over.jpg");
    // The over picture serves for pressed and hover, the plain one for normal and disabled.
    m_close->SetImages(exit, over, over, exit);
    // Closing the dialog asks it to close, as the window manager's close would: a dialog
    // closes as for Cancel unless it handles its close itself.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (QWidget* dialog = parentWidget())
            dialog->close();
    });
}

void CWndPopoTitle::resizeEvent(QResizeEvent* event) {
    if (m_close)
        m_close->move(width() - m_close->width() - 5, 4);
    // The mask is set again on every resize because the rounded region follows the current
    // rectangle.
    if (CPathManager::Instance().IsFlatDesign())
        clearMask();
    else
        setMask(RoundedRegion(rect(), 6, 6, m_bottom ? kRoundBottom : kRoundTop));
    CWndChildBase::resizeEvent(event);
}

void CWndPopoTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const CPathManager& skin = CPathManager::Instance();
    skin.PaintTitleGradient(&painter, rect(), m_bottom);
    // The caption is read at each paint, so a changed window title shows at the next repaint.
    const QString caption = parentWidget() ? parentWidget()->windowTitle() : QString();
    if (m_bottom || caption.isEmpty())
        return;
    painter.setFont(CGlobalFont::Instance().GetNormalFont());
    painter.setPen(ColorRefToQColor(skin.GetTitleTextColor()));
    // The caption box spans x 10 to width minus 100 and y 4 to 26, leaving the strip's right end
    // to the close button.
    painter.drawText(RectFromLTRB(10, 4, width() - 100, 26),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
}
