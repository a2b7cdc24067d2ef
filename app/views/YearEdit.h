#pragma once

// CYearEdit: a year field. Only the digits 0 to 9 are typed into it; when it loses the focus
// a value above 5000 becomes "5000" and a value below 0 "   0".

#include <QLineEdit>

class CYearEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CYearEdit(QWidget* parent = nullptr);

    // The text the field holds after it lost the focus with `text` in it.
    static QString Clamped(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
