#pragma once

// The program's message box as its windows call it, AfxMessageBox(text, type): the type's low
// four bits choose the buttons, MB_ICONWARNING or MB_ICONERROR the warning sign of a failure
// (any other type shows the information sign); the result is the button chosen. Every box goes
// through ShowMessageBox (which CTressloApp::DoMessageBox calls too): it shows the program's own
// skinned box (CDlgMsgTip); tests answer it through SetMessageBoxHandler.

#include <QString>
#include <functional>

class QWidget;

enum MessageBoxType : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum MessageBoxResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// (text, type, parent) -> the button chosen.
using MessageBoxHandler = std::function<int(const QString& text, unsigned type, QWidget* parent)>;
// Answers every box in place of the program's own (tests); an empty handler restores it.
void SetMessageBoxHandler(MessageBoxHandler handler);
// The handler set, empty when none is.
MessageBoxHandler CurrentMessageBoxHandler();

// The program's own box (CDlgMsgTip) with no caption, run modally, or the answer of the
// handler set. `parent` only places the box.
int ShowMessageBox(const QString& text, unsigned type, QWidget* parent = nullptr);

// Shows the box modally on the UI thread; IDCANCEL on any other thread.
int AfxMessageBox(const QString& text, unsigned type = MB_OK, QWidget* parent = nullptr);
// The text of a language number.
int AfxMessageBox(int languageNumber, unsigned type = MB_OK, QWidget* parent = nullptr);
