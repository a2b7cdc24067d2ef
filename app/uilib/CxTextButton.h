#pragma once

#include "CxButton.h"

// A CCxButton that shows the button's own text (QAbstractButton::text) when no text was
// given with SetText.
class CCxTextButton : public CCxButton {
    Q_OBJECT
public:
    using CCxButton::CCxButton;

protected:
    QString BaseText() const override { return GetText().isEmpty() ? text() : GetText(); }
};
