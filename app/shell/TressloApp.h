#pragma once

// CTressloApp: the player program's application object. It brings the process up (log
// writer, single instance, export library, engine, map library, settings, language, title),
// runs the main window, tears everything down in a fixed order, and starts the program again
// when the operator changed the language or the map type. It owns the program-wide keys and
// every message box of the program (DoMessageBox).
//
// Single instance: when another instance of this user runs and [CONFIG] Multi is 0, a start
// hands its path (the first argument, made absolute) to that instance and ends without
// touching the engine or the map; exit status 1 when the instance did not take it in time.
// When the runtime folder or its lock cannot be used at all, the program starts without
// hand-over and logs why.
//
// SIGTERM, SIGINT and SIGHUP end the program from every state: an open menu closes, every
// modal box and dialog is answered as its Cancel (or No) would, and the main window closes as a
// confirmed close does (no question), which ends every event loop; the handler only writes to
// a pipe that the UI thread reads. The restart after a language or
// map-type change opens the folder that was open.
//
// Program-wide keys (while a main window exists), before the focused window sees them:
//   Escape   the main window's long work is cancelled, else its OnEscape; handled when either
//            reports it handled. With a modal dialog open it goes to the dialog.
//   F1       swallowed.
//   F11      full screen on or off when the video panel is shown, else swallowed.
//   Space 1115, Page Up 1149, Page Down 1148, Left 1145, Right 1144, Up 5175, Down 5176,
//   M 1125, Ctrl+S 1116: posted to the video view as WM_CTRLBAR_COMMAND; Home, End and S
//   without Ctrl are swallowed.
// F11 and the keys after it act only while no modal dialog is open; a focused editable widget
// (line edit, spin box, editable combo box, writable text field) keeps every key but Escape,
// F1 and F11.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class CSingleInstance;
class QSocketNotifier;
class QWidget;

// What the application object needs of the main window.
class CMainWindowHooks {
public:
    virtual ~CMainWindowHooks() = default;
    // Escape, first: cancels long work (a search under the busy window); true when it did.
    virtual bool CancelLongWork() { return false; }
    // Escape otherwise: leave full screen, else ask to close; true when handled.
    virtual bool OnEscape() { return false; }
    virtual void ToggleFullScreen() {}
    // True while the video panel's window exists and is shown.
    virtual bool IsVideoPanelShown() const { return false; }
    // Closes the window as a confirmed close does, without any question (a signal asked
    // the program to end); also while the window's own close is asking its questions, which
    // then no longer hold it. True when the window closed or its close is under way.
    virtual bool CloseWithoutQuestion() { return false; }
    // The folder the operator opened last (a restart opens it again); empty for none.
    virtual QString OpenedFolder() const { return QString(); }
};

class CTressloApp : public QObject {
    Q_OBJECT
public:
    // What the key table does with a key press.
    enum class KeyRule { kPass, kSwallow, kEscape, kFullScreen, kCommand };
    struct KeyDecision {
        KeyRule rule = KeyRule::kPass;
        int command = 0;  // the control-bar command of kCommand
    };
    struct KeyContext {
        bool hasMainWindow = true;
        bool modalOpen = false;  // the main window is disabled by a modal dialog
        // The focus is in a widget that uses the keys itself: one that takes typed text, or
        // a check-box tree of a window beside the main one.
        bool editableFocus = false;
        bool videoPanelShown = false;
        bool popupOpen = false;  // a popup (a menu, a drop-down list) takes the keys
    };
    static KeyDecision DecideKey(int key, Qt::KeyboardModifiers modifiers,
                                 const KeyContext& context);
    // True for a widget that takes typed text (the keys stay with it).
    static bool IsEditableWidget(const QWidget* widget);
    // True for a check-box tree in a window other than `mainWindow` (a dialog left open beside
    // it): its Space works the selected item's box and its arrows move in it, so the keys
    // stay with it.
    static bool IsDialogCheckTree(const QWidget* widget, const QWidget* mainWindow);

    CTressloApp();
    ~CTressloApp() override;

    // The program: the application on X11 (xcb, unless QT_QPA_PLATFORM names another
    // platform) with its icon and the shared fonts, then the application object, which starts
    // up, runs the main window and shuts down. The process's exit status.
    static int Main(int argc, char* argv[]);

    // The application object of the process, null before it is made.
    static CTressloApp* Instance();

    // Start-up, the main window's run and shut-down, then the restart check; the process's
    // exit status.
    int Run();
    // Start-up and, inside it, the main window's run and the shut-down. False always, as the
    // framework expects; ExitCode() tells how it ended.
    bool InitInstance();
    // The restart check.
    int ExitInstance();
    int ExitCode() const { return m_exitCode; }

    // Every message box of the program: the program's own box (CDlgMsgTip) with no caption,
    // run modally, or the answer of a test's handler (SetMessageBoxHandler). `owner` only
    // places the box. The help id is not used.
    static int DoMessageBox(const QString& prompt, unsigned type, unsigned helpId,
                            QWidget* owner = nullptr);

    // The path a start hands over: the first argument after the program; type 2 for a folder,
    // 1 for any other existing path, 0 for none or a missing one. The path is made absolute
    // (the running instance has another working folder). True when the type is not 0.
    static bool GetHandOverPath(const QStringList& arguments, int* type, QString* path);
    // A second start: sends (type, path) to the running instance and waits for it to be
    // taken; false when it was not taken in time.
    bool WriteHandOverFile(int type, const QString& path, QString* error = nullptr);
    // The running instance: the oldest path handed over and not yet taken; true when the type
    // is not 0.
    bool ReadHandOverFile(int* type, QString* path);

    // The application's display name becomes language text 10005.
    void SetAppTitle();
    // After the whole shut-down: starts the program again when the settings ask for it.
    // False when a restart was asked for and could not be started (logged and printed).
    bool RestartIfRequested();

    // The main window and its hooks (the key table and the hand-over act on them).
    void SetMainWindow(QWidget* window, CMainWindowHooks* hooks);
    QWidget* MainWindow() const { return m_mainWindow; }
    CSingleInstance* Instances() const { return m_instance.get(); }

    // How long a second start waits for the running instance (ms).
    static constexpr int kHandOverTimeoutMs = 10000;

    // The main window was closed for good: every event loop of the program ends, whatever
    // else is showing. Nothing happens unless the program's main loop runs.
    static void EndMainLoop();

    // Ends the program as a signal does: open menus and modal windows close, then the main
    // window closes without a question, or, before it exists, the start-up stops.
    void OnTerminationRequest(int signalNumber);
    // Closes the open menus and the modal windows, the topmost first: a message box as its
    // Cancel (or No) would, another dialog as rejected. Their event loops end as soon as the
    // caller returns to them.
    static void CloseMenusAndModalWindows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the main window (the place where the main dialog is created).
    std::unique_ptr<QWidget> CreateMainDialog();
    bool HandOverToRunningInstance();
    void ShutDown();
    // SIGTERM, SIGINT and SIGHUP reach OnTerminationRequest on the UI thread.
    void WatchTerminationSignals();
    void OnSignalPipe();

    std::unique_ptr<CSingleInstance> m_instance;
    QWidget* m_mainWindow = nullptr;
    CMainWindowHooks* m_hooks = nullptr;
    int m_exitCode = 0;
    bool m_endRequested = false;
    bool m_inMainLoop = false;
    QString m_restartFolder;
    QSocketNotifier* m_signalNotifier = nullptr;
};
