// Start-up: the path a start hands over, the program-wide key table, one instance per user
// with its hand-over socket, and the real program started twice.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QProcess>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "AppMessageBox.h"
#include "DlgMsgTip.h"
#include "IniFile.h"
#include "PrivateMessages.h"
#include "SingleInstance.h"
#include "TestSupport.h"
#include "TressloApp.h"

namespace {

using testsupport::TempDir;
using Rule = CTressloApp::KeyRule;

// ---- the path a start hands over -----------------------------------------------------------

struct HandOverCase {
    // Used by PrintTo and by the instantiation's name generator, so each case appears under this
    // name.
    const char* name;
    std::vector<std::string> arguments;  // "<dir>" stands for the fixture folder
    // 0 when nothing is handed over, 1 for a file and 2 for a folder, as the cases below use them.
    int type;
    const char* expected;  // relative to the fixture folder; null: empty
};

// gtest calls this overload when a case fails, printing the case name instead of a byte dump of
// the struct.
void PrintTo(const HandOverCase& c, std::ostream* os) {
    *os << c.name;
}

class HandOverPath : public ::testing::TestWithParam<HandOverCase> {};

// Builds a folder tree in a temporary folder and calls GetHandOverPath with that folder as the
// current directory, so relative arguments resolve there. Expected folders gain a trailing "/":
// "<dir>card" and "<dir>card/" both must give the absolute path of card followed by "/".
TEST_P(HandOverPath, TypeAndAbsolutePath) {
    const HandOverCase& c = GetParam();
    TempDir dir;
    QDir().mkpath(QString::fromStdString(dir.file("card/2026-12-01")));
    QDir().mkpath(QString::fromStdString(dir.file("read only")));
    // The folder keeps only owner read and execute rights, so the case shows that a handed-over
    // folder need not be writable.
    QFile(QString::fromStdString(dir.file("read only")))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    testsupport::WriteFileText(dir.file("card/R0001.264"), "x");
    const QString old = QDir::currentPath();
    // The process's current directory is changed only around the call and restored before the
    // checks, so later tests run in the old directory.
    QDir::setCurrent(QString::fromStdString(dir.path()));
    QStringList arguments;
    for (const std::string& a : c.arguments) {
        QString argument = QString::fromStdString(a);
        argument.replace(QStringLiteral("<dir>"), QString::fromStdString(dir.path()));
        arguments << argument;
    }
    int type = -1;
    // Seeded with a non-empty value so a case expecting an empty path fails if the call leaves the
    // path untouched.
    QString path = QStringLiteral("unchanged");
    const bool handed = CTressloApp::GetHandOverPath(arguments, &type, &path);
    QDir::setCurrent(old);
    EXPECT_EQ(type, c.type);
    // The return value must agree with the type: true exactly when a file or a folder was found.
    EXPECT_EQ(handed, c.type != 0);
    const QString expected =
        c.expected ? QFileInfo(QString::fromStdString(dir.file(c.expected))).absoluteFilePath() +
                         (c.type == 2 ? QStringLiteral("/") : QString())
                   : QString();
    EXPECT_EQ(path, expected);
}

// Only the argument after the program counts. In "only_first_argument_counts" a missing path comes
// first and a valid folder second, and nothing is handed over. A missing path or an empty argument
// gives type 0 and an empty path.
const HandOverCase kHandOverCases[] = {
    {"no_arguments", {}, 0, nullptr},
    {"program_only", {"korvane"}, 0, nullptr},
    {"folder", {"korvane", "<dir>card"}, 2, "card"},
    {"folder_with_separator", {"korvane", "<dir>card/"}, 2, "card"},
    {"read_only_folder", {"korvane", "<dir>read only"}, 2, "read only"},
    {"file", {"korvane", "<dir>card/R0001.264"}, 1, "card/R0001.264"},
    {"relative_folder", {"korvane", "card/2026-12-01"}, 2, "card/2026-12-01"},
    {"relative_file", {"korvane", "card/R0001.264"}, 1, "card/R0001.264"},
    {"missing_path", {"korvane", "<dir>gone"}, 0, nullptr},
    {"empty_argument", {"korvane", ""}, 0, nullptr},
    {"only_first_argument_counts", {"korvane", "<dir>gone", "<dir>card"}, 0, nullptr},
};

// The name generator turns each case's name into the parameterised test's suffix.
INSTANTIATE_TEST_SUITE_P(Arguments, HandOverPath, ::testing::ValuesIn(kHandOverCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the key table -------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    CTressloApp::KeyContext context;
    Rule rule;
    int command;
};

// Contexts are built by position; each constant is named for the situation it stands for in the
// table, and only kMenuOpen sets a fifth field.
constexpr CTressloApp::KeyContext kPlain{true, false, false, false};
constexpr CTressloApp::KeyContext kModal{true, true, false, true};
constexpr CTressloApp::KeyContext kEditing{true, false, true, true};
constexpr CTressloApp::KeyContext kVideoShown{true, false, false, true};
constexpr CTressloApp::KeyContext kNoWindow{false, false, false, false};
constexpr CTressloApp::KeyContext kMenuOpen{true, false, false, true, true};

// The same key can get a different rule in each context. Space is command 1115 in kPlain but
// passes in kModal, kEditing, kNoWindow and kMenuOpen. F11 is swallowed in kPlain but toggles full
// screen in kVideoShown and kEditing. Cases whose rule is not kCommand expect command 0.
const KeyCase kKeyCases[] = {
    {"space_plays_or_pauses", Qt::Key_Space, {}, kPlain, Rule::kCommand, 1115},
    {"page_up_previous", Qt::Key_PageUp, {}, kPlain, Rule::kCommand, 1149},
    {"page_down_next", Qt::Key_PageDown, {}, kPlain, Rule::kCommand, 1148},
    {"left_slower", Qt::Key_Left, {}, kPlain, Rule::kCommand, 1145},
    {"right_faster", Qt::Key_Right, {}, kPlain, Rule::kCommand, 1144},
    {"up_volume_up", Qt::Key_Up, {}, kPlain, Rule::kCommand, 5175},
    {"down_volume_down", Qt::Key_Down, {}, kPlain, Rule::kCommand, 5176},
    {"m_sound", Qt::Key_M, {}, kPlain, Rule::kCommand, 1125},
    {"ctrl_s_stops", Qt::Key_S, Qt::ControlModifier, kPlain, Rule::kCommand, 1116},
    {"s_alone_swallowed", Qt::Key_S, {}, kPlain, Rule::kSwallow, 0},
    {"home_swallowed", Qt::Key_Home, {}, kPlain, Rule::kSwallow, 0},
    {"end_swallowed", Qt::Key_End, {}, kPlain, Rule::kSwallow, 0},
    {"f1_swallowed", Qt::Key_F1, {}, kPlain, Rule::kSwallow, 0},
    {"other_key_passes", Qt::Key_A, {}, kPlain, Rule::kPass, 0},
    {"escape_to_main_window", Qt::Key_Escape, {}, kPlain, Rule::kEscape, 0},
    {"f11_without_video_panel_swallowed", Qt::Key_F11, {}, kPlain, Rule::kSwallow, 0},
    {"f11_toggles_full_screen", Qt::Key_F11, {}, kVideoShown, Rule::kFullScreen, 0},
    {"modal_space_to_dialog", Qt::Key_Space, {}, kModal, Rule::kPass, 0},
    {"modal_ctrl_s_to_dialog", Qt::Key_S, Qt::ControlModifier, kModal, Rule::kPass, 0},
    {"modal_home_to_dialog", Qt::Key_Home, {}, kModal, Rule::kPass, 0},
    {"modal_escape_to_dialog", Qt::Key_Escape, {}, kModal, Rule::kPass, 0},
    {"modal_f11_to_dialog", Qt::Key_F11, {}, kModal, Rule::kPass, 0},
    {"modal_f1_swallowed", Qt::Key_F1, {}, kModal, Rule::kSwallow, 0},
    {"editing_space_typed", Qt::Key_Space, {}, kEditing, Rule::kPass, 0},
    {"editing_left_moves_cursor", Qt::Key_Left, {}, kEditing, Rule::kPass, 0},
    {"editing_s_typed", Qt::Key_S, {}, kEditing, Rule::kPass, 0},
    {"editing_escape_still_main", Qt::Key_Escape, {}, kEditing, Rule::kEscape, 0},
    {"editing_f1_swallowed", Qt::Key_F1, {}, kEditing, Rule::kSwallow, 0},
    {"editing_f11_full_screen", Qt::Key_F11, {}, kEditing, Rule::kFullScreen, 0},
    {"no_main_window_passes", Qt::Key_Space, {}, kNoWindow, Rule::kPass, 0},
    {"menu_escape_closes_the_menu", Qt::Key_Escape, {}, kMenuOpen, Rule::kPass, 0},
    {"menu_down_moves_in_the_menu", Qt::Key_Down, {}, kMenuOpen, Rule::kPass, 0},
    {"menu_space_to_the_menu", Qt::Key_Space, {}, kMenuOpen, Rule::kPass, 0},
    {"menu_f11_to_the_menu", Qt::Key_F11, {}, kMenuOpen, Rule::kPass, 0},
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, Decision) {
    const KeyCase& c = GetParam();
    // DecideKey is static and takes only the key, the modifiers and the context, so the table is
    // checked without any widget or event.
    const CTressloApp::KeyDecision d = CTressloApp::DecideKey(c.key, c.modifiers, c.context);
    EXPECT_EQ(d.rule, c.rule);
    // The command is compared for every case, so a rule other than kCommand must also leave the
    // command at 0.
    EXPECT_EQ(d.command, c.command);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct EditableCase {
    const char* name;
    // Builds the widget under the given parent. The parent owns it, and the widget is deleted when
    // the test's parent widget goes out of scope.
    std::function<QWidget*(QWidget*)> make;
    bool editable;
};

void PrintTo(const EditableCase& c, std::ostream* os) {
    *os << c.name;
}

class EditableWidgets : public ::testing::TestWithParam<EditableCase> {};

TEST_P(EditableWidgets, KeepTheirKeys) {
    QWidget parent;
    QWidget* widget = GetParam().make(&parent);
    // When a widget has a focus proxy, the proxy is checked, since that is where keyboard focus
    // lands.
    QWidget* focus = widget->focusProxy() ? widget->focusProxy() : widget;
    EXPECT_EQ(CTressloApp::IsEditableWidget(focus), GetParam().editable);
}

const EditableCase kEditableCases[] = {
    {"line_edit", [](QWidget* p) -> QWidget* { return new QLineEdit(p); }, true},
    {"read_only_line_edit",
     [](QWidget* p) -> QWidget* {
         auto* e = new QLineEdit(p);
         e->setReadOnly(true);
         return e;
     },
     false},
    {"spin_box", [](QWidget* p) -> QWidget* { return new QSpinBox(p); }, true},
    {"editable_combo",
     [](QWidget* p) -> QWidget* {
         auto* c = new QComboBox(p);
         c->setEditable(true);
         // Returns the combo's inner line edit, so the editable case is decided on that line edit
         // and not on the combo itself.
         return c->lineEdit();
     },
     true},
    {"plain_combo", [](QWidget* p) -> QWidget* { return new QComboBox(p); }, false},
    {"push_button", [](QWidget* p) -> QWidget* { return new QWidget(p); }, false},
};

INSTANTIATE_TEST_SUITE_P(Widgets, EditableWidgets, ::testing::ValuesIn(kEditableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The key table on real key events: commands reach the video view, a modal dialog and a
// focused line edit keep their keys, Escape asks the main window's hooks in order.
class FakeHooks : public CMainWindowHooks {
public:
    // Records the call. Returning `busy` tells the filter whether long work was cancelled; when it
    // is true the filter stops there, as EscapeCancelsLongWorkBeforeAnythingElse shows.
    bool CancelLongWork() override {
        calls.push_back("cancel");
        return busy;
    }
    // Always reports Escape as handled.
    bool OnEscape() override {
        calls.push_back("escape");
        return true;
    }
    std::vector<std::string> calls;
    bool busy = false;
};

class KeyFilter : public ::testing::Test {
protected:
    // The window is shown and made active before SetMainWindow. The app object is then installed
    // as an application-wide event filter, so every key event passes through its decision.
    void SetUp() override {
        m_window.resize(400, 300);
        m_window.setFocusPolicy(Qt::StrongFocus);
        m_edit = new QLineEdit(&m_window);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        m_app.SetMainWindow(&m_window, &m_hooks);
        qApp->installEventFilter(&m_app);
    }
    // The filter is removed so that later tests do not send events through this fixture's
    // destroyed app object.
    void TearDown() override { qApp->removeEventFilter(&m_app); }

    // Posted events are delivered first because commands reach the video-view receiver as posted
    // events; without this the vector could still be empty.
    std::vector<uintptr_t> Commands() {
        QCoreApplication::sendPostedEvents();
        return m_commands;
    }

    CTressloApp m_app;
    QWidget m_window;
    QLineEdit* m_edit = nullptr;
    FakeHooks m_hooks;
    std::vector<uintptr_t> m_commands;
    // Registered as the video-view receiver. It keeps only WM_CTRLBAR_COMMAND messages and stores
    // each one's command number taken from WParam.
    CMessageReceiver m_video{[this](CMessageEvent& m) {
                                 if (m.Message() == WM_CTRLBAR_COMMAND)
                                     m_commands.push_back(m.WParam());
                             },
                             kReceiverVideoView};
};

TEST_F(KeyFilter, CommandsArePostedToTheVideoView) {
    m_window.setFocus();
    QTest::keyClick(&m_window, Qt::Key_Space);
    QTest::keyClick(&m_window, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&m_window, Qt::Key_S);
    // Space gives 1115 and Ctrl+S gives 1116. Bare S is swallowed, so exactly two commands arrive,
    // in the order the keys were sent.
    EXPECT_EQ(Commands(), (std::vector<uintptr_t>{1115, 1116}));
}

TEST_F(KeyFilter, FocusedLineEditKeepsTypedKeys) {
    m_edit->setFocus();
    // Keys that would otherwise be commands (space, m) or be swallowed (s) reach the edit because
    // the focused widget is editable.
    QTest::keyClicks(m_edit, QStringLiteral("a s m"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("a s m"));
    EXPECT_TRUE(Commands().empty());
    QTest::keyClick(m_edit, Qt::Key_Escape);
    // Escape still goes to the hooks while the edit has focus: CancelLongWork first, then
    // OnEscape, because busy is false.
    EXPECT_EQ(m_hooks.calls, (std::vector<std::string>{"cancel", "escape"}));
}

TEST_F(KeyFilter, EscapeCancelsLongWorkBeforeAnythingElse) {
    m_hooks.busy = true;
    m_window.setFocus();
    QTest::keyClick(&m_window, Qt::Key_Escape);
    // With busy true, only "cancel" is recorded; OnEscape is never reached.
    EXPECT_EQ(m_hooks.calls, std::vector<std::string>{"cancel"});
}

TEST_F(KeyFilter, ModalDialogGetsTheKeysUnchanged) {
    QDialog dialog(&m_window);
    // exec() blocks in its own loop, so the keys are sent from a zero-delay timer that fires
    // inside that loop. Escape then rejects the dialog and ends exec.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Space);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // Neither key became a command or a hook call while the modal dialog was open.
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(m_hooks.calls.empty());
}

// ---- a termination signal inside a nested event loop -----------------------------------------

// Runs `work` once `loop` (a menu's or a box's) has started, and ends the loop after a while
// should `work` not: the test then fails instead of hanging.
void WhileRunning(QWidget* loop, const std::function<void()>& work) {
    // The 300 ms delay lets the nested loop start before `work` runs. Both timers use `loop` as
    // their context, so they are dropped once that widget is destroyed.
    QTimer::singleShot(300, loop, work);
    // The 20 s guard records a failure and closes the loop, so a broken close ends the test
    // instead of hanging it.
    QTimer::singleShot(20000, loop, [loop] {
        ADD_FAILURE() << loop->metaObject()->className() << " stayed open";
        loop->close();
    });
}

// A signal finds the program inside an open menu and then a modal box of the close question:
// both close, the box as its Cancel, so their event loops return and the close goes on.
TEST(TerminationRequest, ClosesTheOpenMenuAndTheModalBox) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    QMenu menu(&owner);
    menu.addAction(QStringLiteral("an item"));
    WhileRunning(&menu, [] { CTressloApp::CloseMenusAndModalWindows(); });
    // exec returns null because the menu closed without an action being chosen.
    EXPECT_EQ(menu.exec(owner.mapToGlobal(QPoint(20, 20))), nullptr);
    CDlgMsgTip box(MB_OKCANCEL, &owner);
    box.SetText(QStringLiteral("Close the program?"), QString());
    WhileRunning(&box, [] { CTressloApp::CloseMenusAndModalWindows(); });
    // The box ends as if Cancel were pressed, so exec returns IDCANCEL.
    EXPECT_EQ(box.exec(), IDCANCEL);
}

// ---- one instance per user -----------------------------------------------------------------

QString Folder(const TempDir& dir) {
    // TempDir's path ends with a separator, so this yields "<tmp>/run/", and the trailing "/" ends
    // the folder name too.
    return QString::fromStdString(dir.path()) + QStringLiteral("run/");
}

// Sends on a thread of its own (the first instance answers on this thread's event loop).
std::future<bool> SendAsync(const QString& folder, int type, const QString& path,
                            int timeoutMs = 10000) {
    // Arguments are captured by value because the task runs on another thread. The second instance
    // lives there, so its blocking send does not stall the event loop on which the first instance
    // answers.
    return std::async(std::launch::async, [=] {
        CSingleInstance second(folder);
        QString error;
        return second.SendHandOver({type, path}, timeoutMs, &error);
    });
}

// Polls the future every 5 ms and processes the test thread's events for up to 20 ms each turn, so
// the listening first instance can answer. It returns false after 30 s, otherwise the send's own
// result.
bool WaitFor(std::future<bool>& result) {
    QElapsedTimer timer;
    timer.start();
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (timer.hasExpired(30000))
            return false;
    }
    return result.get();
}

TEST(SingleInstance, SecondStartFindsTheLockHeld) {
    TempDir dir;
    CSingleInstance first(Folder(dir));
    ASSERT_TRUE(first.TryBecomeFirst());
    // In Qt's permission flags 0x0077 covers every group and other bit, so the run folder must be
    // created private to its owner.
    EXPECT_EQ(QFileInfo(Folder(dir)).permissions() & 0x0077, 0);
    CSingleInstance second(Folder(dir));
    // A second instance in the same folder finds the lock held.
    EXPECT_FALSE(second.TryBecomeFirst());
}

TEST(SingleInstance, PathsArriveInOrderAndEachIsAnnounced) {
    TempDir dir;
    std::vector<uintptr_t> announced;
    // Records each WM_OPEN_PATH announcement with its WParam.
    CMessageReceiver main([&](CMessageEvent& m) {
        if (m.Message() == WM_OPEN_PATH)
            announced.push_back(m.WParam());
    });
    CSingleInstance first(Folder(dir));
    ASSERT_TRUE(first.TryBecomeFirst());
    // Listen is given the receiver's id, which is where the announcements are sent.
    ASSERT_TRUE(first.Listen(main.Id()));
    auto a = SendAsync(Folder(dir), 2, QStringLiteral("/media/card/"));
    ASSERT_TRUE(WaitFor(a));
    auto b = SendAsync(Folder(dir), 1, QStringLiteral("/media/card/R0001.264"));
    ASSERT_TRUE(WaitFor(b));
    auto c = SendAsync(Folder(dir), 0, QString());
    ASSERT_TRUE(WaitFor(c));
    QCoreApplication::sendPostedEvents();
    // Three sends give announcements 1, 1, 0. The type-0 send is announced with 0 but adds no
    // entry to the queue, so the two entries come out in send order and a third take fails.
    EXPECT_EQ(announced, (std::vector<uintptr_t>{1, 1, 0}));
    CSingleInstance::HandOver h;
    ASSERT_TRUE(first.TakeHandOver(&h));
    EXPECT_EQ(h.type, 2);
    EXPECT_EQ(h.path, QStringLiteral("/media/card/"));
    ASSERT_TRUE(first.TakeHandOver(&h));
    EXPECT_EQ(h.type, 1);
    EXPECT_EQ(h.path, QStringLiteral("/media/card/R0001.264"));
    EXPECT_FALSE(first.TakeHandOver(&h));
}

TEST(SingleInstance, StaleSocketOfACrashedInstanceIsReplaced) {
    TempDir dir;
    QDir().mkpath(Folder(dir));
    CMessageReceiver main([](CMessageEvent&) {});
    CSingleInstance first(Folder(dir));
    // A plain file is left at the socket path, as a crashed instance leaves one. Listen must still
    // succeed, and the send that follows proves a working socket took its place.
    testsupport::WriteFileText(first.SocketPath().toStdString(), "left behind");
    ASSERT_TRUE(first.TryBecomeFirst());
    ASSERT_TRUE(first.Listen(main.Id()));
    auto a = SendAsync(Folder(dir), 2, QStringLiteral("/tmp/x/"));
    EXPECT_TRUE(WaitFor(a));
}

struct DisplayCase {
    const char* name;
    const char* key;
};

// ":1", ":1.0" and "unix:1" name one server; a host or another number names another.
TEST(SingleInstance, DisplaysAreKeyedByServerNotScreen) {
    // The screen number after "." is dropped, and "unix" and "unix/" prefixes name the local
    // server. A host is kept, joined to the number with "-". A space becomes "_", and everything
    // up to the last "/" is dropped, so "ho st/../x:2" gives "x-2". No number gives an empty key.
    const DisplayCase cases[] = {
        {":1", "1"},
        {":1.0", "1"},
        {"unix:1.2", "1"},
        {"unix/:1", "1"},
        {":12", "12"},
        {"localhost:10.0", "localhost-10"},
        {"tcp/viewer.example:3", "viewer.example-3"},
        {"ho st/../x:2", "x-2"},
        {"bad host:7", "bad_host-7"},
        {"", ""},
        {"no number:", ""},
        {"/tmp/.X11-unix/X1", ""},
    };
    for (const DisplayCase& c : cases)
        EXPECT_EQ(CSingleInstance::DisplayKey(QString::fromUtf8(c.name)), QString::fromUtf8(c.key))
            << c.name;
}

// Each display has a first instance of its own; a further start on a display finds that
// display's lock held, whatever the screen it names.
TEST(SingleInstance, EachDisplayHasItsOwnFirstInstance) {
    TempDir dir;
    // Three displays share one folder yet each becomes first, because each gets its own lock and
    // socket.
    CSingleInstance one(Folder(dir), QStringLiteral(":1"));
    CSingleInstance two(Folder(dir), QStringLiteral(":2"));
    CSingleInstance remote(Folder(dir), QStringLiteral("viewer:1"));
    ASSERT_TRUE(one.TryBecomeFirst());
    EXPECT_TRUE(two.TryBecomeFirst());
    EXPECT_TRUE(remote.TryBecomeFirst());
    EXPECT_NE(one.SocketPath(), two.SocketPath());
    // "unix:1.0" keys to "1" like ":1", so it finds that lock held and the same socket path.
    // unusable stays false because the folder is usable and only the lock is taken.
    CSingleInstance oneAgain(Folder(dir), QStringLiteral("unix:1.0"));
    bool unusable = true;
    EXPECT_FALSE(oneAgain.TryBecomeFirst(nullptr, &unusable));
    EXPECT_FALSE(unusable);
    EXPECT_EQ(oneAgain.SocketPath(), one.SocketPath());
}

// A runtime folder of another user (shared by mistake) is not used: no instance of that user
// is reached there, and none of ours listens there.
TEST(SingleInstance, AFolderOfAnotherUserIsNotUsed) {
    // Giving the folder to another owner needs chown rights, so the test is skipped unless it runs
    // as root.
    if (::getuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(Folder(dir)));
    ASSERT_EQ(::chown(QFile::encodeName(Folder(dir)).constData(), 65534, 65534), 0);
    CSingleInstance first(Folder(dir), QStringLiteral(":1"));
    QString error;
    bool unusable = false;
    EXPECT_FALSE(first.TryBecomeFirst(&error, &unusable));
    EXPECT_TRUE(unusable);
    EXPECT_TRUE(error.contains(QStringLiteral("another user"))) << error.toStdString();
    // No lock file may be created in a folder owned by someone else.
    EXPECT_FALSE(QFileInfo::exists(first.LockPath()));
}

TEST(SingleInstance, NoAnswerInTimeIsAFailure) {
    TempDir dir;
    CSingleInstance first(Folder(dir));
    ASSERT_TRUE(first.TryBecomeFirst());  // holds the lock but never listens
    CSingleInstance second(Folder(dir));
    QString error;
    QElapsedTimer timer;
    timer.start();
    // The short 300 ms timeout must make the send fail with an error message; the 20 s bound
    // checks that it gives up rather than hangs.
    EXPECT_FALSE(second.SendHandOver({2, QStringLiteral("/tmp/x/")}, 300, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_LT(timer.elapsed(), 20000);
}

TEST(SingleInstance, MalformedMessageIsRefusedAndTheServerGoesOn) {
    TempDir dir;
    CMessageReceiver main([](CMessageEvent&) {});
    CSingleInstance first(Folder(dir));
    ASSERT_TRUE(first.TryBecomeFirst());
    ASSERT_TRUE(first.Listen(main.Id()));
    // A raw QLocalSocket writes a malformed message directly, without SendHandOver, on its own
    // thread while the test thread's loop serves the connection.
    auto bad = std::async(std::launch::async, [&] {
        QLocalSocket socket;
        socket.connectToServer(first.SocketPath());
        if (!socket.waitForConnected(10000))
            return false;
        socket.write(QByteArray("KVH1\x09\0\0\0\xff\xff\xff\x7f", 12));
        socket.waitForBytesWritten(10000);
        // Refused: the connection is closed without an answer.
        socket.waitForDisconnected(10000);
        // True only when the server closed the connection without sending any answer bytes.
        return socket.readAll().isEmpty();
    });
    EXPECT_TRUE(WaitFor(bad));
    // The refused message queued nothing. A proper send afterwards is queued, which shows the
    // server kept listening.
    EXPECT_EQ(first.PendingCount(), 0u);
    auto good = SendAsync(Folder(dir), 2, QStringLiteral("/tmp/y/"));
    EXPECT_TRUE(WaitFor(good));
    EXPECT_EQ(first.PendingCount(), 1u);
}

// ---- the real program, twice ---------------------------------------------------------------

class TwoStarts : public ::testing::Test {
protected:
    // Creates an owner-only runtime folder and a small card tree. All XDG homes point inside the
    // temporary folder, so the program's config, data, state and cache stay there, and the
    // offscreen platform lets it run without a display.
    void SetUp() override {
        QDir().mkpath(Path("runtime"));
        QFile::setPermissions(Path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        QDir().mkpath(Path("card/2026-12-01"));
        testsupport::WriteFileText(m_dir.file("card/R0001.264"), "x");
        m_env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"CONFIG", "DATA", "STATE", "CACHE"}) {
            m_env.insert(QStringLiteral("XDG_%1_HOME").arg(QLatin1String(name)),
                         Path(QString::fromLatin1(name).toLower()));
        }
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The association question of a first start would hold the window back.
        QDir().mkpath(Path("config/korvane/player"));
        const std::string settings = m_dir.file("config/korvane/player/Player.ini");
        testsupport::WriteFileBytes(
            settings, testsupport::ReadFileBytes(testsupport::BinDir() + "Player.ini"));
        // The settings are copied unchanged from the binary folder, and only this key is
        // rewritten.
        IniFile::WriteString(settings, "SYSTEM", "AUTOCHK", "0");
        // Marks the test's start; LogLines uses it to skip older log files.
        m_started.start();
    }
    void TearDown() override {
        // Kills every process still running, such as a first instance, which does not exit on its
        // own.
        for (auto& p : m_running) {
            p->kill();
            p->waitForFinished(30000);
        }
    }

    QString Path(const QString& name) const { return QString::fromStdString(m_dir.path()) + name; }
    QString Path(const char* name) const { return Path(QString::fromLatin1(name)); }

    QProcess* Start(const QStringList& arguments) {
        // m_running owns each process, so the returned raw pointer stays valid until TearDown.
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_env);
        process->setWorkingDirectory(QString::fromStdString(m_dir.path()));
        // The working folder is the temporary folder, so relative arguments such as
        // "card/2026-12-01" resolve there.
        process->start(QString::fromStdString(testsupport::BinDir() + "korvane"), arguments);
        EXPECT_TRUE(process->waitForStarted(30000));
        m_running.push_back(std::move(process));
        return m_running.back().get();
    }

    // Runs a second start to its end; its exit status.
    int RunSecond(const QStringList& arguments) {
        QProcess* p = Start(arguments);
        EXPECT_TRUE(p->waitForFinished(60000));
        // A crash reports -1, so it cannot be mistaken for a normal exit code.
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }

    // The log lines written since the test started that hold `text`.
    std::vector<QString> LogLines(const QString& text) const {
        std::vector<QString> lines;
        QDir log(QString::fromStdString(testsupport::BinDir() + "Log"));
        for (const QFileInfo& f : log.entryInfoList({QStringLiteral("*.log")}, QDir::Files)) {
            // Files last written before the test started, with 2 s of slack, are skipped. For
            // example, at 10 s elapsed a file modified 15 s ago gives 15000 > 12000 and is not
            // read.
            if (f.lastModified().msecsTo(QDateTime::currentDateTime()) > m_started.elapsed() + 2000)
                continue;
            QFile file(f.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : file.readAll().split('\n'))
                if (QString::fromUtf8(line).contains(text))
                    lines.push_back(QString::fromUtf8(line));
        }
        return lines;
    }

    // Waits until a log line holds `text`.
    bool WaitForLog(const QString& text, size_t count = 1) const {
        QElapsedTimer timer;
        timer.start();
        // Polls every 50 ms until at least `count` matching lines exist, and gives up after 60 s.
        while (LogLines(text).size() < count) {
            if (timer.hasExpired(60000))
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    size_t InitialisedCount() const {
        // Only lines naming this test's runtime folder count, so processes with other runtime
        // folders are not included.
        return LogLines(QStringLiteral("library initialised (") + Path("runtime")).size();
    }

    TempDir m_dir;
    QProcessEnvironment m_env;
    QElapsedTimer m_started;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

TEST_F(TwoStarts, SecondStartsHandTheirPathsToTheFirst) {
    QProcess* first = Start({});
    // Waiting for the first instance's initialisation makes sure the second start finds the lock
    // held.
    ASSERT_TRUE(WaitForLog(QStringLiteral("library initialised (") + Path("runtime")));
    // The first listens once its window is up; a second start waits for that.
    EXPECT_EQ(RunSecond({Path("card")}), 0);
    ASSERT_TRUE(WaitForLog(QStringLiteral("hand-over: search folder: ") + Path("card/")));
    EXPECT_EQ(RunSecond({Path("card/R0001.264")}), 0);
    EXPECT_TRUE(WaitForLog(QStringLiteral("hand-over: open file: ") + Path("card/R0001.264")));
    EXPECT_EQ(RunSecond({QStringLiteral("card/2026-12-01")}), 0);
    EXPECT_TRUE(
        WaitForLog(QStringLiteral("hand-over: search folder: ") + Path("card/2026-12-01/")));
    // Takes a baseline, since a missing path and a start with no arguments each add one "hand-over
    // without a path" line; hence shown + 2 below.
    const size_t shown = LogLines(QStringLiteral("hand-over without a path")).size();
    EXPECT_EQ(RunSecond({Path("missing")}), 0);
    EXPECT_EQ(RunSecond({}), 0);
    EXPECT_TRUE(WaitForLog(QStringLiteral("hand-over without a path"), shown + 2));
    // Only the first initialised the engine and the map.
    EXPECT_EQ(InitialisedCount(), 1u);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(TwoStarts, WithMultiSetASecondFullInstanceRuns) {
    QDir().mkpath(Path("config/korvane/player"));
    // Replaces the settings file written by SetUp with only this section, so the second start runs
    // as a full instance and the runtime folder's initialisation line appears twice.
    testsupport::WriteFileText(m_dir.file("config/korvane/player/Player.ini"),
                               "[CONFIG]\nMulti=1\n");
    Start({});
    ASSERT_TRUE(WaitForLog(QStringLiteral("library initialised (") + Path("runtime")));
    QProcess* second = Start({Path("card")});
    EXPECT_TRUE(WaitForLog(QStringLiteral("library initialised (") + Path("runtime"), 2));
    EXPECT_EQ(second->state(), QProcess::Running);
}

TEST_F(TwoStarts, NoAnswerEndsTheSecondStartWithStatusOne) {
    // A lock held by a live process that never answers.
    CSingleInstance holder(Path("runtime/korvane/"));
    ASSERT_TRUE(holder.TryBecomeFirst());
    QProcess* second = Start({Path("card")});
    ASSERT_TRUE(second->waitForFinished(60000));
    // The second start exits with status 1, reports the failure on standard error and never
    // initialises.
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(second->readAllStandardError())
                    .contains(QStringLiteral("could not hand over")));
    EXPECT_EQ(InitialisedCount(), 0u);
}

}  // namespace
