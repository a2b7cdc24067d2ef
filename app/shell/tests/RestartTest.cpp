// The restart after a change that needs it, from both ways into the configuration dialog (the
// title bar's system menu and a channel window's menu): the program's own main routine runs
// in this process on a demo folder, the operator changes the language and confirms, and the
// program ends at once and starts again as a new process with the folder that was open. That
// process asks before it closes, as any start does.

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "ConfigDlg.h"
#include "DlgPanelVideo.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "IniFile.h"
#include "Language.h"
#include "ProcessWatch.h"
#include "QtTestSupport.h"
#include "RunningProgram.h"
#include "Setting.h"
#include "TestSupport.h"
#include "TressloApp.h"
#include "TressloDlg.h"
#include "WndVideo.h"
#include "XWindowDriver.h"

namespace {

using testsupport::TempDir;

constexpr int kWaitMs = 60000;

enum class Way { kTitleBarMenu, kChannelWindowMenu };

std::string WayName(Way way) {
    return way == Way::kTitleBarMenu ? "TitleBarMenu" : "ChannelWindowMenu";
}

// Test listings show the way by name.
void PrintTo(Way way, std::ostream* out) {
    *out << WayName(way);
}

struct Session {
    Way way = Way::kTitleBarMenu;
    std::vector<QString> boxes;
    bool configShown = false;
    bool changed = false;
};
Session g_run;

using testsupport::WaitFor;

// The configuration dialog once it is up: another language, then OK.
void AnswerConfigDialog() {
    auto* dialog = qobject_cast<CConfigDlg*>(QApplication::activeModalWidget());
    if (!dialog) {
        QTimer::singleShot(50, &AnswerConfigDialog);
        return;
    }
    g_run.configShown = true;
    testsupport::SaveTestShot(dialog, QStringLiteral("restart_config_dialog"));
    auto* language = dialog->findChild<QComboBox*>(
        QStringLiteral("ctl%1").arg(static_cast<int>(CConfigDlg::IDC_COMBO_LANGUAGE)));
    if (language && language->count() > 1) {
        language->setCurrentIndex((language->currentIndex() + 1) % language->count());
        g_run.changed = true;
    }
    auto* ok = dialog->findChild<QAbstractButton*>(
        QStringLiteral("ctl%1").arg(static_cast<int>(CConfigDlg::IDOK)));
    if (ok)
        QTest::mouseClick(ok, Qt::LeftButton);
    else
        dialog->accept();
}

// The channel window's menu once it is up: its settings item.
void ChooseSettingsItem() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
        QTimer::singleShot(50, &ChooseSettingsItem);
        return;
    }
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == kCmdSettings) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }
    menu->close();
}

void Drive() {
    CTressloDlg* dialog = programtest::MainWindow();
    if (!dialog || !QTest::qWaitForWindowExposed(dialog, kWaitMs) ||
        !QTest::qWaitFor(
            [&] { return !dialog->IsLoadingVisible() && !dialog->Search().GroupsA().empty(); },
            kWaitMs)) {
        QCoreApplication::exit(2);
        return;
    }
    QTimer::singleShot(0, &AnswerConfigDialog);
    if (g_run.way == Way::kTitleBarMenu) {
        dialog->GetTopBar()->OnCommand(CDlgTop::ID_MENU_CONFIG);
    } else {
        QTimer::singleShot(0, &ChooseSettingsItem);
        CWndVideo* window = dialog->GetVideoView()->GetChannelWnd(0);
        QTest::mouseClick(window, Qt::RightButton, {}, window->rect().center());
    }
    // The program ends by itself; this only bounds a failure.
    QTimer::singleShot(kWaitMs, qApp, [] { QCoreApplication::exit(3); });
}

void StartDriving() {
    QTimer::singleShot(0, [] { Drive(); });
}

// The processes running `program` with `argument` as their first argument.
std::vector<qint64> ProcessesRunning(const QString& program, const QString& argument) {
    return testsupport::ProcessesWhose("cmdline", [&](const QList<QByteArray>& parts) {
        return parts.size() >= 2 && QFile::decodeName(parts[0]) == program &&
               QFile::decodeName(parts[1]) == argument;
    });
}

class Restart : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override {
        programtest::UseHome(m_home.path());
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        m_demo = m_home.file("demo/");
        std::string error;
        ASSERT_TRUE(programtest::MakeTree({"--demo", m_demo}, &error)) << error;
        // The settings offer a second language (the program keeps English when its file is
        // missing), so the operator has a change that needs a restart.
        const std::string settings = m_home.file("config/korvane/player/Player.ini");
        QDir().mkpath(QString::fromStdString(m_home.file("config/korvane/player")));
        ASSERT_TRUE(testsupport::WriteFileBytes(
            settings, testsupport::ReadFileBytes(testsupport::BinDir() + "Player.ini")));
        ASSERT_TRUE(IniFile::WriteString(settings, "LANGUAGE", "COUNT", "2"));
        ASSERT_TRUE(IniFile::WriteString(settings, "LANGUAGE", "FILE2", "english"));
        ASSERT_TRUE(IniFile::WriteString(settings, "LANGUAGE", "NAME12", "English again"));
        m_program = QFileInfo(QString::fromStdString(testsupport::BinDir() + "korvane"))
                        .canonicalFilePath();
        // The restart starts the program it finds under this name.
        CSetting::Instance()->SetExecutablePath(m_program);
        programtest::KeepMessageBoxes(&g_run.boxes);
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        // The restarted program is this test's to end.
        for (qint64 pid : ProcessesRunning(m_program, QString::fromStdString(m_demo)))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    TempDir m_home;
    std::string m_demo;
    QString m_program;
};

TEST_P(Restart, StartsANewProcessWithTheOpenFolderThatAsksBeforeClosing) {
    g_run = Session();
    g_run.way = GetParam();
    QString restartText;
    qAddPreRoutine(&StartDriving);
    const int code = programtest::RunMainRoutine(m_demo, m_program.toStdString());
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(g_run.configShown);
    ASSERT_TRUE(g_run.changed) << "only one language is installed";
    // The restart was announced, and no close question was asked for it.
    ASSERT_EQ(g_run.boxes.size(), 1u);

    // The new process opens the same folder and comes up with its window.
    std::vector<qint64> started;
    ASSERT_TRUE(WaitFor([&] {
        started = ProcessesRunning(m_program, QString::fromStdString(m_demo));
        return started.size() == 1;
    }));
    testsupport::XWindowDriver x;
    ASSERT_TRUE(x.IsOpen());
    const qint64 pid = started.front();
    ASSERT_TRUE(WaitFor([&] { return x.Area(x.MainWindowOf(pid)) > 800L * 600L; }));
    QThread::msleep(1000);
    // Its close asks first: the question comes up and the process still runs.
    const Window main = x.MainWindowOf(pid);
    const std::vector<Window> before = x.WindowsOf(pid);
    x.SendClose(main);
    Window question = 0;
    ASSERT_TRUE(WaitFor([&] { return (question = x.NewWindowOf(pid, before)) != 0; }, 20000));
    EXPECT_FALSE(testsupport::ProcessEnded(pid));
    x.SendKey(question, XK_Return);
    EXPECT_TRUE(WaitFor([&] { return testsupport::ProcessEnded(pid); }, 20000));
}

INSTANTIATE_TEST_SUITE_P(Menus, Restart,
                         ::testing::Values(Way::kTitleBarMenu, Way::kChannelWindowMenu),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             return WayName(info.param);
                         });

}  // namespace

// The program makes its own application object; this test program has none before.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
