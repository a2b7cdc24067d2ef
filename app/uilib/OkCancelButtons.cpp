/*
 * Creates two skin text buttons with empty image names, and positions them 42 pixels above the
 * dialog's foot.
 */
#include "OkCancelButtons.h"

#include <QDialog>
#include <algorithm>

#include "CxTextButton.h"

OkCancelButtons MakeOkCancelButtons(QDialog* dialog) {
    OkCancelButtons buttons{new CCxTextButton(dialog), new CCxTextButton(dialog)};
    buttons.ok->SetImages(QString(), QString());
    buttons.cancel->SetImages(QString(), QString());
    // Both slots are at least 80 wide; e.g. a 300-wide dialog with 80-pixel slots puts OK at x 160
    // and Cancel at x 200, 10 pixels apart.
    const int buttonWidth = std::max(buttons.ok->width(), 80);
    const int top = dialog->height() - 42;
    buttons.ok->move(dialog->width() - 2 * buttonWidth - 30, top);
    buttons.cancel->move(dialog->width() - buttonWidth - 20, top);
    buttons.ok->setDefault(true);
    QObject::connect(buttons.ok, &QAbstractButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttons.cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    return buttons;
}
