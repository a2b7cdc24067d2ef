/*
 * Builds and shows the tool's message boxes with Qt, and maps the pressed button back to the usual
 * answer codes. The box type is split into buttons (low four bits) and a warning flag (high four
 * bits). Those decide the buttons, icon, default and Escape keys. Show first asks the process-wide
 * answerer, so when tests set one, no dialog is ever built or shown.
 */
#include "MsgBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// A function-local static, so the answerer exists on first use; every Show and SetAnswerer call
// shares this one instance.
CMsgBox::Answerer& TheAnswerer() {
    static CMsgBox::Answerer answerer;
    return answerer;
}

}  // namespace

std::unique_ptr<QMessageBox> CMsgBox::Build(QWidget* parent, const Request& request) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(request.caption.empty() ? QStringLiteral("Diskwalk")
                                                : QString::fromStdString(request.caption));
    box->setText(QString::fromStdString(request.text));
    // Only a plain OK box without the warning flag gets the information icon. Any question box
    // (OK/Cancel or Yes/No) shows the warning icon even when warning is false.
    box->setIcon(request.buttons == kOk && !request.warning ? QMessageBox::Information
                                                            : QMessageBox::Warning);
    if (request.buttons == kOkCancel) {
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // Any default other than kIdOk, including kIdYes or an unknown value, makes Cancel the
        // default.
        box->setDefaultButton(request.defaultAnswer == kIdOk ? QMessageBox::Ok
                                                             : QMessageBox::Cancel);
        box->setEscapeButton(QMessageBox::Cancel);
    } else if (request.buttons == kYesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(request.defaultAnswer == kIdYes ? QMessageBox::Yes : QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
    } else {
        // Any other button value, such as an unknown 2 or 3, falls back to a single OK button.
        box->setStandardButtons(QMessageBox::Ok);
    }
    return box;
}

int CMsgBox::Show(QWidget* parent, const std::string& text, const std::string& caption, int buttons,
                  int defaultAnswer) {
    // Example: kYesNo | kIconWarning = 0x34 gives buttons 4 and warning true, while a high nibble
    // of 0x10 gives warning false.
    Request request{text, caption, buttons & 0x0F, defaultAnswer, (buttons & 0xF0) == kIconWarning};
    if (TheAnswerer())
        return TheAnswerer()(request);
    std::unique_ptr<QMessageBox> box = Build(parent, request);
    switch (box->exec()) {
        case QMessageBox::Ok:
            return kIdOk;
        case QMessageBox::Yes:
            return kIdYes;
        case QMessageBox::No:
            return kIdNo;
        // Closing the box another way counts as the negative answer: No for a yes/no box,
        // otherwise Cancel (a plain OK box too).
        default:
            return request.buttons == kYesNo ? kIdNo : kIdCancel;
    }
}

void CMsgBox::SetAnswerer(Answerer answerer) {
    TheAnswerer() = std::move(answerer);
}
