/*
 * A line edit for a year that lets only single digits be typed, while keys that type nothing still
 * act, and on losing focus replaces a value below 0 or above CCalendar::kMaxYear with the bound,
 * formatted four wide.
 */
#include "YearEdit.h"

#include <QKeyEvent>

#include "Calendar.h"

CYearEdit::CYearEdit(QWidget* parent) : QLineEdit(parent) {}

QString CYearEdit::Clamped(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // Text that is not a whole number, empty text among it, is kept unchanged.
    if (!ok)
        return text;
    if (value < 0)
        return QString::asprintf("%4d", 0);
    if (value > CCalendar::kMaxYear)
        return QString::asprintf("%4d", CCalendar::kMaxYear);
    return text;
}

void CYearEdit::keyPressEvent(QKeyEvent* event) {
    // A key is refused when its text starts with a printable character other than a lone digit.
    const QString typed = event->text();
    // Keys that type nothing (moving, deleting) keep working; typed characters must be digits.
    if (!typed.isEmpty() && typed.at(0).isPrint() &&
        !(typed.size() == 1 && typed.at(0) >= u'0' && typed.at(0) <= u'9')) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CYearEdit::focusOutEvent(QFocusEvent* event) {
    const QString clamped = Clamped(text());
    // setText only on a change, so unchanged text keeps its state.
    if (clamped != text())
        setText(clamped);
    QLineEdit::focusOutEvent(event);
}
