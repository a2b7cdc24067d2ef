#pragma once

// The program's message box as its windows call it, AfxMessageBox(text, type): the type's low
// four bits choose the buttons; the result is the button chosen. The program's own skinned box
// (CDlgMsgTip, shown through CTressloApp::DoMessageBox) takes this call over once it exists;
// until then a plain QMessageBox stands in. Tests answer it through SetMessageBoxHandler.

#include <QString>
#include <functional>

class QWidget;

enum MessageBoxType : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum MessageBoxResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// (text, type, parent) -> the button chosen.
using MessageBoxHandler = std::function<int(const QString& text, unsigned type, QWidget* parent)>;
// Replaces the box (tests; the program's own box); an empty handler restores the stand-in.
void SetMessageBoxHandler(MessageBoxHandler handler);

// Shows the box modally on the UI thread; IDCANCEL on any other thread.
int AfxMessageBox(const QString& text, unsigned type = MB_OK, QWidget* parent = nullptr);
// The text of a language number.
int AfxMessageBox(int languageNumber, unsigned type = MB_OK, QWidget* parent = nullptr);
