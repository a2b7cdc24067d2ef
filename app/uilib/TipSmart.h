#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// Tooltips for a dialog's buttons: SetDialog gives every button of the dialog a tooltip with its
// caption, AddTool gives any widget a tooltip text. Qt shows them itself, so nothing is relayed.
class CTipSmart {
public:
    // Remembers the dialog and gives each of its push buttons (CCxButton, CButtonSTEX and the
    // like) a tooltip holding the button's text as it is now.
    void SetDialog(QWidget* dialog);
    void AddTool(QWidget* window, const QString& text);

private:
    QPointer<QWidget> m_dialog;
};
