/*
 * Sets Qt tooltips: SetDialog hands each push button's current caption to AddTool, which skips a
 * null widget.
 */
#include "TipSmart.h"

#include <QPushButton>

void CTipSmart::SetDialog(QWidget* dialog) {
    m_dialog = dialog;
    if (!dialog)
        return;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        AddTool(button, button->text());
}

void CTipSmart::AddTool(QWidget* window, const QString& text) {
    if (window)
        window->setToolTip(text);
}
