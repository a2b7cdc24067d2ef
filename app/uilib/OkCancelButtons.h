#pragma once

// The OK and Cancel buttons of a small popup dialog: the skin's default buttons, side by
// side at its bottom right, OK the default button, wired to accept and reject.

class CCxTextButton;
class QDialog;

struct OkCancelButtons {
    CCxTextButton* ok;
    CCxTextButton* cancel;
};

// The dialog must have its final size.
OkCancelButtons MakeOkCancelButtons(QDialog* dialog);
