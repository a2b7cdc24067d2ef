/*
 * Runs the program from Main to exit. Main fixes the platform, notes the display argument and
 * creates the QApplication. Run calls InitInstance, which either hands this start's path to a
 * running instance and stops, or initialises the libraries, loads settings, shows the main dialog,
 * listens for hand-overs and runs the event loop before ShutDown. ExitInstance may then start the
 * program again. Termination signals reach the event loop through a pipe, and an application-wide
 * event filter turns keys chosen by DecideKey into control-bar commands posted to the video view.
 */
#include "TressloApp.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextEdit>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "AVPlay.h"
#include "AppMessageBox.h"
#include "Cartolo.h"
#include "DlgMsgTip.h"
#include "DlgRelation.h"
#include "GMap.h"
#include "GlobalFont.h"
#include "Language.h"
#include "LogWriter.h"
#include "PathUtil.h"
#include "PrivateMessages.h"
#include "Setting.h"
#include "ShellFunctions.h"
#include "SingleInstance.h"
#include "Trackout.h"
#include "TressloDlg.h"
#include "UiLog.h"
#include "UiResources.h"

namespace {

// The last CTressloApp constructed, cleared when it is destroyed; Instance and EndMainLoop reach
// the application through it.
CTressloApp* g_app = nullptr;

// Control-bar commands of the key table.
enum : int {
    // Sent as the wParam of WM_CTRLBAR_COMMAND to the video view when DecideKey maps a key to one
    // of them.
    kCmdPlayPause = 1115,
    kCmdStop = 1116,
    kCmdSound = 1125,
    kCmdFaster = 1144,
    kCmdSlower = 1145,
    kCmdNext = 1148,
    kCmdPrevious = 1149,
    kCmdVolumeUp = 5175,
    kCmdVolumeDown = 5176,
};

// The write end is the only thing the signal handler touches.
int g_signalPipe[2] = {-1, -1};

// The handler uses only write() and errno, keeping it async-signal-safe; errno is restored because
// write may change it beneath the interrupted code.
void OnTerminationSignal(int signalNumber) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (g_signalPipe[1] >= 0) {
        const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
        static_cast<void>(written);  // a full pipe already holds a request
    }
    errno = saved;
}

// Says it on standard error and in the log.
void Report(const QString& text) {
    LogText(2, text);
    std::fprintf(stderr, "korvane: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

CTressloApp::CTressloApp() {
    g_app = this;
}

// Removing the filter here means a qApp that outlives this object stops calling eventFilter on it.
CTressloApp::~CTressloApp() {
    if (qApp)
        qApp->removeEventFilter(this);
    if (g_app == this)
        g_app = nullptr;
}

CTressloApp* CTressloApp::Instance() {
    return g_app;
}

// ---- message boxes -------------------------------------------------------------------------

int CTressloApp::DoMessageBox(const QString& prompt, unsigned type, unsigned, QWidget* owner) {
    return ShowMessageBox(prompt, type, owner);
}

// ---- hand-over -----------------------------------------------------------------------------

bool CTressloApp::GetHandOverPath(const QStringList& arguments, int* type, QString* path) {
    // Only the first argument counts, and only if it exists: the folder "/data/rec" gives type 2
    // and "/data/rec/", a file gives type 1 with its absolute path, and anything else gives type 0
    // with an empty path.
    int kind = 0;
    QString target;
    if (arguments.size() >= 2 && !arguments.at(1).isEmpty()) {
        const QFileInfo info(arguments.at(1));
        if (info.exists()) {
            kind = info.isDir() ? 2 : 1;
            target = info.absoluteFilePath();
            if (kind == 2 && !target.endsWith(QLatin1Char('/')))
                target += QLatin1Char('/');
        }
    }
    if (type)
        *type = kind;
    if (path)
        *path = target;
    return kind != 0;
}

bool CTressloApp::WriteHandOverFile(int type, const QString& path, QString* error) {
    // Without an instance object, one for the default folder and display is made just to send.
    if (!m_instance)
        m_instance = std::make_unique<CSingleInstance>();
    CSingleInstance::HandOver handOver;
    handOver.type = type;
    handOver.path = type != 0 ? path : QString();
    return m_instance->SendHandOver(handOver, kHandOverTimeoutMs, error);
}

bool CTressloApp::ReadHandOverFile(int* type, QString* path) {
    CSingleInstance::HandOver handOver;
    // Without an instance or a waiting entry, both outputs are type 0 and empty, and false is
    // returned.
    if (!m_instance || !m_instance->TakeHandOver(&handOver))
        handOver = {};
    if (type)
        *type = handOver.type;
    if (path)
        *path = handOver.path;
    return handOver.type != 0;
}

bool CTressloApp::HandOverToRunningInstance() {
    int type = 0;
    QString path;
    // The result is ignored: a start with no usable path still sends type 0, which brings up the
    // running window.
    GetHandOverPath(QCoreApplication::arguments(), &type, &path);
    QString error;
    if (!WriteHandOverFile(type, path, &error)) {
        Report(QStringLiteral("could not hand over to the running instance: %1").arg(error));
        return false;
    }
    LogText(2,
            QStringLiteral("handed over to the running instance: type %1 %2").arg(type).arg(path));
    return true;
}

// ---- start-up and shut-down ----------------------------------------------------------------

void CTressloApp::SetAppTitle() {
    QGuiApplication::setApplicationDisplayName(CLanguage::Instance()->GetString(10005));
}

std::unique_ptr<QWidget> CTressloApp::CreateMainDialog() {
    auto window = std::make_unique<CTressloDlg>();
    // OnInitDialog runs before the window becomes the main window; the same object serves as
    // widget and hooks, and the caller owns it.
    window->OnInitDialog();
    SetMainWindow(window.get(), window.get());
    return window;
}

void CTressloApp::WatchTerminationSignals() {
    // The pipe is made only once. O_NONBLOCK keeps the handler's write from blocking on a full
    // pipe and the reader from blocking on an empty one; O_CLOEXEC keeps it out of programs
    // started later.
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        LogText(2, QStringLiteral("termination signals keep their default action (no pipe)"));
        return;
    }
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &CTressloApp::OnSignalPipe);
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes interrupted system calls instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}

void CTressloApp::OnSignalPipe() {
    unsigned char bytes[16];
    // Up to 16 queued bytes are drained together and only the newest signal number is acted on, so
    // a burst of signals makes a single request.
    const ssize_t count = ::read(g_signalPipe[0], bytes, sizeof bytes);
    if (count > 0)
        OnTerminationRequest(bytes[count - 1]);
}

void CTressloApp::EndMainLoop() {
    // Outside exec there is no main loop for QCoreApplication::exit to leave.
    if (g_app && g_app->m_inMainLoop)
        QCoreApplication::exit(0);
}

void CTressloApp::CloseMenusAndModalWindows() {
    // A bound on the rounds: a window that does not go stops the loop.
    for (int round = 0; round < 32; ++round) {
        // Popups go first because a menu can sit above a modal dialog; a popup still active after
        // close stops the loop.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            if (QApplication::activePopupWidget() == popup)
                break;
            continue;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        // Message tips are rejected, other dialogs are finished as rejected, and any other modal
        // widget is closed; if the same widget is still the active modal one, the loop stops.
        if (auto* box = qobject_cast<CDlgMsgTip*>(modal))
            box->reject();
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);  // no question of its own
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
}

void CTressloApp::OnTerminationRequest(int signalNumber) {
    CloseMenusAndModalWindows();
    if (m_hooks) {
        if (m_hooks->CloseWithoutQuestion()) {
            LogText(2, QStringLiteral("signal %1: the program ends").arg(signalNumber));
            return;
        }
        // The window stayed: the program ends all the same.
        LogText(2, QStringLiteral("signal %1: the main window did not close; the program ends")
                       .arg(signalNumber));
        EndMainLoop();
        return;
    }
    // Before the main window exists (a start-up question is showing): the start-up stops.
    LogText(2,
            QStringLiteral("signal %1: the start-up stops and the program ends").arg(signalNumber));
    // Makes InitInstance skip the main dialog once the settings' Load returns.
    m_endRequested = true;
    QCoreApplication::exit(0);
}

bool CTressloApp::InitInstance() {
    // A recording written past the file-size limit fails its write; it must not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    CLogWriter::GetInstance()->SetModuleName(GetExeBaseName().c_str());
    // Signals are watched before anything can show a question, so start-up questions can also be
    // ended.
    WatchTerminationSignals();

    m_instance = std::make_unique<CSingleInstance>();
    QString lockError;
    bool lockUnusable = false;
    // If the lock is refused: an unusable folder turns hand-over off and the program starts
    // without m_instance; a held lock with multi-instance off hands over and quits with code 0 or
    // 1; with multi-instance on, the start continues with a lockless instance whose later Listen
    // fails and is logged.
    if (!m_instance->TryBecomeFirst(&lockError, &lockUnusable)) {
        if (lockUnusable) {
            Report(QStringLiteral("single-instance hand-over is off: %1").arg(lockError));
            m_instance.reset();
        } else if (CSetting::Instance()->IsMultiInstance() == 0) {
            m_exitCode = HandOverToRunningInstance() ? 0 : 1;
            return false;
        }
        LogText(2, QStringLiteral("a further instance starts (%1)").arg(lockError));
    }

    GpsDataExport_Initialize();
    AVPLAY_Initialize();
    AVPLAY_SetPostMessage(&PostEngineMessage);
    MAP_Initialize();
    LogText(2, QStringLiteral("start-up: export library, engine and map library initialised (%1)")
                   .arg(m_instance ? m_instance->LockPath() : QStringLiteral("no lock")));

    CSetting* setting = CSetting::Instance();
    setting->SetStartupCheck([] { CDlgRelation::RunStartupCheck(); });
    setting->Load(QCoreApplication::arguments());
    SetAppTitle();
    CGMap().InitLanguage(setting->GetLanguageName());

    if (!m_endRequested) {
        std::unique_ptr<QWidget> window = CreateMainDialog();
        qApp->installEventFilter(this);
        window->show();
        QString listenError;
        // Listening starts after the main window exists, so WM_OPEN_PATH has its receiver; a
        // second start keeps retrying in SendHandOver until then.
        if (m_instance && !m_instance->Listen(kReceiverMainDialog, &listenError) &&
            !listenError.isEmpty())
            LogText(2, QStringLiteral("no hand-over from further starts: %1").arg(listenError));
        if (auto* dialog = dynamic_cast<CTressloDlg*>(window.get()))
            dialog->OpenStartPath();
        LogText(2, QStringLiteral("Korvane started"));
        m_inMainLoop = true;
        m_exitCode = QApplication::exec();
        m_inMainLoop = false;
        qApp->removeEventFilter(this);
        // Read while the hooks still point at the live window, for RestartIfRequested.
        if (m_hooks)
            m_restartFolder = m_hooks->OpenedFolder();
        // Cleared before `window` is destroyed at the end of this block, so neither the filter nor
        // a signal uses a dead window.
        SetMainWindow(nullptr, nullptr);
    }
    // Runs even when start-up was stopped, so the libraries initialised above are always released.
    ShutDown();
    return false;
}

void CTressloApp::ShutDown() {
    // The instance goes first, releasing lock and socket before ExitInstance may start a copy that
    // must become first.
    m_instance.reset();
    GpsDataExport_UnInitialize();
    AVPLAY_UnInitialize();
    MAP_UnInitialize();
    CLanguage::Release();
    CSetting::Instance()->WriteHiddenStatusItems();
}

bool CTressloApp::RestartIfRequested() {
    CSetting* setting = CSetting::Instance();
    if (!setting->IsRestartRequested())
        return true;
    // The program's own executable (the settings know it; tests point it at the built one).
    const QString exe = QFileInfo(setting->GetExePath()).canonicalFilePath();
    QStringList command{exe};
    // The folder open at exit becomes the new process's first argument, the one GetHandOverPath
    // reads.
    if (!m_restartFolder.isEmpty())
        command << m_restartFolder;
    if (!RunCommandLine(command)) {
        Report(QStringLiteral("the program could not be started again: %1").arg(exe));
        return false;
    }
    LogText(2, QStringLiteral("started again: %1 %2").arg(exe, m_restartFolder));
    return true;
}

int CTressloApp::ExitInstance() {
    // Its result is ignored; a failed restart leaves the exit code unchanged.
    RestartIfRequested();
    CSetting::Release();
    return m_exitCode;
}

int CTressloApp::Main(int argc, char* argv[]) {
    // Video windows are X11 windows: the program runs on xcb (X11 or XWayland).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The display a further start hands over on; Qt takes the argument out of the command line.
    CSingleInstance::NoteDisplayArgument(argc, argv);
    QApplication app(argc, argv);
    // Numbers written with printf-style formats keep a decimal point whatever the operator's
    // locale (Qt sets the locale from the environment when the application is made).
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setWindowIcon(AppIcon());
    CGlobalFont::Instance();
    CTressloApp theApp;
    // theApp is made after the QApplication because InitInstance installs its filter on qApp and
    // runs the event loop.
    return theApp.Run();
}

int CTressloApp::Run() {
    InitInstance();
    const int code = ExitInstance();
    // Released last, so reports from ExitInstance still reach the log.
    CLogWriter::ReleaseInstance();
    return code;
}

// ---- program-wide keys ---------------------------------------------------------------------

CTressloApp::KeyDecision CTressloApp::DecideKey(int key, Qt::KeyboardModifiers modifiers,
                                                const KeyContext& context) {
    using R = KeyRule;
    // An open menu has every key: Escape closes the menu alone, the arrows move in it.
    if (!context.hasMainWindow || context.popupOpen)
        return {};
    // Escape and F1 are decided before the modal check: with a modal window open, Escape passes to
    // it while F1 is still swallowed. F11 comes before the edit-field check, so it works while
    // typing.
    if (key == Qt::Key_Escape)
        return context.modalOpen ? KeyDecision{} : KeyDecision{R::kEscape};
    if (key == Qt::Key_F1)
        return {R::kSwallow};
    if (context.modalOpen)
        return {};
    if (key == Qt::Key_F11)
        return {context.videoPanelShown ? R::kFullScreen : R::kSwallow};
    if (context.editableFocus)
        return {};
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Example: Space with no modal window and a button focused gives kCommand with kCmdPlayPause;
    // Ctrl+S gives kCmdStop while plain S is swallowed; with an editable field focused, these keys
    // all pass to it.
    switch (key) {
        case Qt::Key_Space:
            return {R::kCommand, kCmdPlayPause};
        case Qt::Key_PageUp:
            return {R::kCommand, kCmdPrevious};
        case Qt::Key_PageDown:
            return {R::kCommand, kCmdNext};
        case Qt::Key_Home:
        case Qt::Key_End:
            return {R::kSwallow};
        case Qt::Key_Left:
            return {R::kCommand, kCmdSlower};
        case Qt::Key_Right:
            return {R::kCommand, kCmdFaster};
        case Qt::Key_Up:
            return {R::kCommand, kCmdVolumeUp};
        case Qt::Key_Down:
            return {R::kCommand, kCmdVolumeDown};
        case Qt::Key_M:
            return {R::kCommand, kCmdSound};
        case Qt::Key_S:
            return ctrl ? KeyDecision{R::kCommand, kCmdStop} : KeyDecision{R::kSwallow};
        default:
            return {};
    }
}

bool CTressloApp::IsEditableWidget(const QWidget* widget) {
    if (!widget)
        return false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    // Only an editable combo box accepts typed text.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return false;
}

void CTressloApp::SetMainWindow(QWidget* window, CMainWindowHooks* hooks) {
    m_mainWindow = window;
    m_hooks = hooks;
}

bool CTressloApp::eventFilter(QObject* watched, QEvent* event) {
    // Installed on qApp, the filter sees every event; anything other than a key press to a widget
    // goes to the base class.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    // A key travels up from the focused widget; only its first delivery is looked at.
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    // With no focus widget, every widget the press reaches is checked.
    if (focus && watched != focus)
        return false;
    KeyContext context;
    context.hasMainWindow = m_mainWindow != nullptr;
    // A disabled main window also counts as modal, so keys are left alone while it is disabled.
    context.modalOpen = QApplication::activeModalWidget() != nullptr ||
                        (m_mainWindow && !m_mainWindow->isEnabled());
    context.editableFocus = IsEditableWidget(focus);
    context.videoPanelShown = m_hooks && m_hooks->IsVideoPanelShown();
    // A drop-down list closes itself on Escape before the key press comes (at the shortcut
    // check); the press is still delivered inside the list, which had the keys.
    context.popupOpen = QApplication::activePopupWidget() != nullptr ||
                        (focus && focus->window()->windowType() == Qt::Popup);
    const KeyDecision decision = DecideKey(key->key(), key->modifiers(), context);
    switch (decision.rule) {
        case KeyRule::kPass:
            return false;
        case KeyRule::kSwallow:
            return true;
        case KeyRule::kEscape:
            // CancelLongWork is asked first, and OnEscape runs only when nothing was cancelled;
            // the press is consumed when either returns true.
            return m_hooks && (m_hooks->CancelLongWork() || m_hooks->OnEscape());
        case KeyRule::kFullScreen:
            if (m_hooks)
                m_hooks->ToggleFullScreen();
            return true;
        case KeyRule::kCommand:
            PostMessageTo(kReceiverVideoView, WM_CTRLBAR_COMMAND, decision.command, 0);
            return true;
    }
    return false;
}
