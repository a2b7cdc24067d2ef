#pragma once

// Support for tests that run the program's own main routine in their process and drive it as
// an operator would: a home of the test's own, recorder trees written by mkrec, the running
// main window, and answers to the file dialogs and menus the program opens in nested event
// loops (each answered by a timer, since the opening call only returns once it is closed).

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "WndCalendar.h"

class CTressloDlg;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;

namespace programtest {

// The longest any wait of these tests lasts.
constexpr int kWaitMs = 60000;

// Points every XDG folder at `home` (made when missing) and the program's read-only files at
// the built program in bin/.
void UseHome(const std::string& home);

// Runs the program's own main routine in this process on `argument` (a folder or a
// recording), as `program` (the built program when empty); its exit code.
int RunMainRoutine(std::string argument, std::string program = std::string());

// Answers every message box OK, keeping its text in `boxes` (nothing kept when null).
void KeepMessageBoxes(std::vector<QString>* boxes);

// Closes the program through its title bar's close button (the confirmation goes through the
// message-box seam); ends the event loop with 3 should it still run after `waitMs`, and at
// once with 2 when there is no main window.
void CloseProgram(CTressloDlg* dialog, int waitMs = kWaitMs);

// The SHA-256 of a file's bytes, empty when it cannot be read.
QByteArray FileDigest(const QString& path);

// The path of every file under a folder, and the SHA-256 of its bytes.
using Digests = std::map<QString, QByteArray>;
Digests TreeDigests(const QString& folder);

// Runs mkrec with `arguments`; false (with its error output in `error`) when it failed.
bool MakeTree(const std::vector<std::string>& arguments, std::string* error);

// The day folders (YYYY-MM-DD) of a recorder folder, sorted.
std::vector<DateEntry> DayFolders(const std::string& folder);

// Runs a tool to its end; its standard output, empty when it failed.
QString ToolOutput(const QString& program, const QStringList& arguments);

// The program's text of `number` in its current language.
QString Text(int number);

// The running main window, null before the program made it.
CTressloDlg* MainWindow();

// True once no search runs nor waits in the program's posted messages, the busy window is gone
// and the file panel's filters are on.
bool Settled(CTressloDlg* dialog);

// Writes the whole screen, as the X server shows it now, to build/test-shots/<name>.png
// (`name` may hold a folder).
void SaveTestShotOfScreen(const QString& name);

// Writes a shown window, once its last changes are painted, to build/test-shots/<name>.png;
// a failure to write it fails the test.
void SaveTestShotOfWindow(QWidget* window, const QString& name);

// A left click in the middle of a shown control (of a check box: in its box), where the screen
// shows it.
void Click(QWidget* control);

// Item `index` of a drop-down list chosen with the mouse: the list opened with a click and the
// item clicked in it.
void ChooseInComboBox(QComboBox* box, int index);

// The shown top-level window of type W, null for none.
template <typename W>
W* ShownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<W*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Works in the next shown window of type W once it shows: for the dialogs the program runs
// in a nested event loop (exec), whose opening call only returns once they are closed.
template <typename W>
class WhenShown {
public:
    explicit WhenShown(std::function<void(W*)> work) : m_work(std::move(work)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            W* window = ShownWindow<W>();
            if (!window)
                return;
            m_timer.stop();
            m_seen = true;
            if (!QTest::qWaitForWindowExposed(window, kWaitMs))
                return;
            m_work(window);
            m_done = true;
        });
        m_timer.start(50);
    }
    // True once the work ran to its end (waits at most `ms`).
    bool Wait(int ms = kWaitMs) {
        return QTest::qWaitFor([this] { return m_done; }, ms);
    }
    bool Seen() const { return m_seen; }

private:
    std::function<void(W*)> m_work;
    QTimer m_timer;
    bool m_seen = false;
    bool m_done = false;
};

// Answers the next file dialog the program opens (the save dialog or the folder dialog) by
// typing `path` into its name field and pressing Return, as the operator does; with a
// `shot` name, a screenshot of the dialog is kept first.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString path, QString shot = QString());
    ~FileDialogAnswer();
    FileDialogAnswer(const FileDialogAnswer&) = delete;
    FileDialogAnswer& operator=(const FileDialogAnswer&) = delete;
    // The file type the operator picks in the dialog's type list before typing the name.
    void ChooseFilter(const QString& filter) { m_filter = filter; }
    // The answer to the dialog's own question whether to replace an existing file (yes when
    // not set); after a no, the operator cancels the dialog.
    void AnswerReplace(bool yes) { m_replace = yes; }
    // The dialog's replace questions answered so far.
    int Questions() const { return m_questions; }
    // True once the dialog was answered (waits at most `ms`).
    bool Wait(int ms = kWaitMs);
    bool Answered() const { return m_answered; }
    // The window the answered dialog belonged to (its transient parent), null for none.
    QWindow* Owner() const { return m_owner; }

private:
    void Answer(QFileDialog* files, QLineEdit* name);
    void PickFilter(QFileDialog* files);
    void AnswerQuestion();
    // The dialog's button of `role` (a QDialogButtonBox::ButtonRole) clicked until `taken`
    // says the dialog took it; false when it never did.
    static bool PressButton(QFileDialog* files, int role, const std::function<bool()>& taken);

    QString m_path;
    QString m_shot;
    QString m_filter;
    bool m_replace = true;
    int m_questions = 0;
    bool m_refused = false;  // a replace question was answered no
    QTimer m_timer;
    // The question opens while the name's Return is handled by m_timer: a timer of its own
    // answers it.
    QTimer m_questionTimer;
    QPointer<QFileDialog> m_dialog;  // the dialog answered
    QElapsedTimer m_sinceAnswer;
    bool m_answered = false;
    bool m_working = false;  // the answer is being typed (the timer fires again meanwhile)
    QPointer<QWindow> m_owner;
};

// Chooses an item of the next menu the program opens: the first item whose text holds
// `text` (or, with `command` >= 0, whose data is that command) is clicked with the mouse.
// `shown` receives the texts of the menu's items.
class MenuChoice {
public:
    MenuChoice(QString text, int command = -1);
    ~MenuChoice();
    MenuChoice(const MenuChoice&) = delete;
    MenuChoice& operator=(const MenuChoice&) = delete;
    // True once the menu opened and the item was chosen, or the menu was closed because the
    // item was missing (waits at most `ms`).
    bool Wait(int ms = kWaitMs);
    bool Chosen() const { return m_chosen; }
    bool Opened() const { return m_opened; }
    const QStringList& Items() const { return m_items; }
    // The operator keeps the first menu open, the item found, until `ready` (asked with the
    // menu at every look while it is shown) says the moment has come to choose it.
    void HoldUntil(std::function<bool(QMenu*)> ready) { m_ready = std::move(ready); }

private:
    void Poll();
    bool Leads(QAction* action, bool* direct) const;

    QString m_text;
    int m_command;
    QTimer m_timer;
    bool m_opened = false;
    bool m_chosen = false;
    QStringList m_items;
    QMenu* m_lastMenu = nullptr;
    QPointer<QAction> m_wanted;
    std::function<bool(QMenu*)> m_ready;
};

}  // namespace programtest
