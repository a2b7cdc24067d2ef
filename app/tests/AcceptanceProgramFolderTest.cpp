// The operator's acceptance table of what the program folder itself decides (see
// AcceptanceTable.h for how a table runs): its list of map types, and the recording readers
// among its plug-ins. The table runs the program from a copy of the built program folder in a
// temporary folder of its own, changed as an installation may be:
// - MapType.ini offers two map types, and the map library's cartolo.ini gives each a tile
//   folder of its own colour, so the map shows on the screen which type is in effect;
// - a guard reader sits first among the plug-ins, in front of a copy of the cedar reader: the
//   recordings of one tree (the guarded tree) then want a password, and play as cedar's do
//   once it is given.
// Before main() the table program copies the folder and runs itself again on the copy (the
// engine finds its plug-ins beside itself, so the copy's libraries must be the ones loaded).

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AcceptanceTable.h"
#include "ConfigDlg.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgCtrlBar.h"
#include "DlgPanelFile.h"
#include "DlgPanelVideo.h"
#include "DlgPassword.h"
#include "DlgPreview.h"
#include "DlgVideo.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "Setting.h"
#include "TestSupport.h"
#include "TressloDlg.h"
#include "WndFrame.h"
#include "WndPreview.h"

using namespace acceptance;

namespace {

// ---- the copy of the program folder -----------------------------------------------------------

// Set in the table program's second run: the copy it runs on.
constexpr char kCopyVariable[] = "KORVANE_PROGRAM_FOLDER_COPY";

// The two map types of the copy's MapType.ini, and the colour of each one's tiles.
struct MapType {
    int value;
    const char* caption;
    QRgb colour;
};
constexpr MapType kMapTypes[] = {{0, "Red land", qRgb(200, 40, 40)},
                                 {7, "Blue land", qRgb(40, 60, 200)}};

// The guard reader's place among the copy's plug-ins: its name comes first in their order, so
// it is asked about a folder before every real reader.
constexpr char kGuardFolder[] = "plugin/avfile_guard/";
constexpr char kGuardName[] = "libsorvat_a_guard.so";
// The cedar reader it hands on to, outside the plug-in folders (the engine loads its own).
constexpr char kReaderCopy[] = "reader/libsorvat_cedar.so";

constexpr char kRightPassword[] = "Kv7-rosehip";
constexpr char kWrongPassword[] = "Kv7-hawthorn";

// The file `path` holds `text` alone, its folders made first.
bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    return testsupport::WriteFileText(path.string(), text);
}

// The built program folder copied to `copy`, with the map types and the guard reader added.
bool MakeCopy(const std::string& built, const std::filesystem::path& copy) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::copy(built, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        fprintf(stderr, "the program folder could not be copied: %s\n", error.message().c_str());
        return false;
    }
    // Logs of the built program's earlier runs are not the copy's.
    fs::remove_all(copy / "Log", error);
    std::string types = "[CONFIG]\nCOUNT=2\nSeekGraphs=1\n";
    std::string sources = "[NETWORK]\nCACHEMB=0\nTIMEOUT=15\n";
    for (size_t n = 0; n < std::size(kMapTypes); ++n) {
        const MapType& type = kMapTypes[n];
        types += "[MAP_" + std::to_string(n) + "]\nVALUE=" + std::to_string(type.value) +
                 "\nCaption_0=" + type.caption + "\nCaption_1=" + type.caption + "\n";
        const std::string tiles = "tiles/" + std::to_string(type.value);
        sources += "[MAP_" + std::to_string(type.value) + "]\nNAME=" + type.caption +
                   "\nTILES=" + tiles + "\nMAXZOOM=0\n";
        // One tile of the world at zoom 0: every deeper zoom shows a part of it, one colour.
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(type.colour);
        fs::create_directories(copy / tiles / "0" / "0", error);
        if (!tile.save(QString::fromStdString((copy / tiles / "0" / "0" / "0.png").string())))
            return false;
    }
    if (!WriteText(copy / "MapType.ini", types) || !WriteText(copy / "cartolo.ini", sources))
        return false;
    fs::create_directories(copy / kGuardFolder, error);
    fs::create_directories(copy / "reader", error);
    fs::copy_file(GUARD_PLUGIN, copy / kGuardFolder / kGuardName, error);
    if (!error)
        fs::copy_file(copy / "plugin/avfile_cedar/libsorvat_cedar.so", copy / kReaderCopy, error);
    if (error) {
        fprintf(stderr, "the guard reader could not be placed: %s\n", error.message().c_str());
        return false;
    }
    return true;
}

// The table program's arguments, as it was started.
std::vector<std::string> OwnArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(in, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

// Before main(): copies the program folder and runs this program again with the copy as its
// program folder, its libraries first in the search path; ends with that run's result and
// removes the copy. Nothing happens in the second run, nor when the tests are only listed.
struct RunOnCopy {
    RunOnCopy() {
        const char* built = std::getenv("KORVANE_BIN_DIR");
        if (std::getenv(kCopyVariable) || !built || !*built)
            return;
        const std::vector<std::string> arguments = OwnArguments();
        for (const std::string& argument : arguments) {
            if (argument.rfind("--gtest_list_tests", 0) == 0)
                return;
        }
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base && *base ? base : "/tmp") + "/korvane-folder-XXXXXX";
        if (!mkdtemp(folder.data())) {
            perror("mkdtemp");
            _exit(1);
        }
        const std::filesystem::path copy = std::filesystem::path(folder) / "bin";
        int code = 1;
        if (MakeCopy(built, copy))
            code = RunAgain(arguments, copy.string() + "/");
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        _exit(code);
    }

    static int RunAgain(const std::vector<std::string>& arguments, const std::string& copy) {
        const pid_t child = fork();
        if (child < 0)
            return 1;
        if (child == 0) {
            // The second run ends with this one.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const char* libraries = std::getenv("LD_LIBRARY_PATH");
            const std::string path =
                copy + (libraries && *libraries ? ":" + std::string(libraries) : std::string());
            setenv("LD_LIBRARY_PATH", path.c_str(), 1);
            setenv("KORVANE_BIN_DIR", copy.c_str(), 1);
            setenv(kCopyVariable, copy.c_str(), 1);
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv("/proc/self/exe", argv.data());
            _exit(127);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
};
const RunOnCopy g_runOnCopy;

// ---- the map ---------------------------------------------------------------------------------

QWidget* MapFrame() {
    return Main()->GetVideoPanel()->GetMapFrame();
}

// The share of the map's area on the screen that shows the tile colour of `type` (0 to 1).
double MapShare(const QImage& screen, const MapType& type) {
    const QImage map = AreaOf(screen, MapFrame());
    if (map.isNull() || map.width() * map.height() == 0)
        return 0.0;
    long long same = 0;
    for (int y = 0; y < map.height(); ++y) {
        for (int x = 0; x < map.width(); ++x) {
            const QRgb p = map.pixel(x, y);
            if (std::abs(qRed(p) - qRed(type.colour)) < 12 &&
                std::abs(qGreen(p) - qGreen(type.colour)) < 12 &&
                std::abs(qBlue(p) - qBlue(type.colour)) < 12)
                ++same;
        }
    }
    return double(same) / (double(map.width()) * map.height());
}

// The map on the screen shows the tiles of `shown` over most of its area and none of the
// other type's; the screen of that moment is kept as `shot`.
bool MapShows(const QString& shot, const MapType& shown) {
    const MapType& other = &shown == &kMapTypes[0] ? kMapTypes[1] : kMapTypes[0];
    return WaitForScreen(shot, [&](const QImage& screen) {
        return Main()->GetVideoPanel()->isVisible() && MapFrame()->isVisible() &&
               MapShare(screen, shown) > 0.5 && MapShare(screen, other) < 0.01;
    });
}

// A recording of the start tree plays, so the map shows.
void PlayStartTree() {
    ListTree(g_rig->recorder);
    if (::testing::Test::HasFatalFailure())
        return;
    EnsurePlaying(kAnyRecording);
}

// The map-type list of the dialog offers the copy's two types by their captions; the entry of
// `type` is chosen with the mouse.
void ChooseMapType(CConfigDlg* dialog, const MapType& type) {
    auto* combo = qobject_cast<QComboBox*>(dialog->Control(CConfigDlg::IDC_COMBO_MAPTYPE));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), int(std::size(kMapTypes)));
    for (size_t n = 0; n < std::size(kMapTypes); ++n)
        EXPECT_EQ(combo->itemText(int(n)), QString::fromUtf8(kMapTypes[n].caption));
    const int index = combo->findText(QString::fromUtf8(type.caption));
    ASSERT_GE(index, 0);
    programtest::ChooseInComboBox(combo, index);
}

QString TypeLine(const MapType& type) {
    return QStringLiteral("TYPE=%1").arg(type.value);
}

// ---- the guarded tree and the password prompt ---------------------------------------------------

// The tree whose recordings want a password: four channels, three recordings, written by mkrec
// on first use; the guard reader is told then to own it and which password it wants.
std::string GuardedTree() {
    static std::string tree;
    if (!tree.empty())
        return tree;
    const std::string folder = g_rig->home + "guarded";
    std::string error;
    if (!programtest::MakeTree({"--format", "cedar", "--channels", "4", "--days", "1",
                                "--first-day", "2024-03-05", "--recordings", "3", "--alarms", "0",
                                "--length", "10", "--fps", "10", "--out", folder},
                               &error)) {
        ADD_FAILURE() << "mkrec failed: " << error;
        return std::string();
    }
    const std::string copy = testsupport::BinDir();
    if (!WriteText(copy + kGuardFolder + kGuardName + ".script",
                   "folder=" + folder + "\nreader=" + copy + kReaderCopy +
                       "\npassword=" + kRightPassword + "\n")) {
        ADD_FAILURE() << "the guard reader's script could not be written";
        return std::string();
    }
    tree = folder;
    return tree;
}

bool PlaysGuarded() {
    FileGroupCopy shown{};
    return Main()->GetVideoPanel()->isVisible() && Video()->IsPlayerOpen() &&
           Video()->GetShownGroup(&shown) &&
           PathOf(shown.group, 0).startsWith(QString::fromStdString(GuardedTree()));
}

// What the operator does at one prompt: the password typed (none: Cancel), with the remember
// box set as given.
struct PromptAnswer {
    QString password;  // empty: Cancel is clicked
    bool remember = false;
};

// Answers every password prompt that shows while it lives, as the operator does: the queued
// answers in order, then Cancel. The preview asks for each of its cells, the player for the
// recording it opens.
class Prompts {
public:
    Prompts(QString shot, std::vector<PromptAnswer> answers)
        : m_shot(std::move(shot)), m_answers(answers.begin(), answers.end()) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Answer(); });
        m_poll.start(50);
    }
    void Queue(const PromptAnswer& answer) { m_answers.push_back(answer); }
    int Count() const { return m_count; }
    // True once no prompt is open nor being answered and the preview has made its pictures.
    bool Settled() const {
        return !m_working && !programtest::ShownWindow<CDlgPassword>() &&
               !Main()->GetPreview()->IsBusy();
    }
    bool WaitSettled() {
        return Wait([this] { return Settled(); });
    }

private:
    void Answer() {
        auto* prompt = programtest::ShownWindow<CDlgPassword>();
        if (m_working || !prompt || !QTest::qWaitForWindowExposed(prompt, kRowWaitMs))
            return;
        m_working = true;
        ++m_count;
        // The prompt shows with its field empty and the keyboard in it.
        EXPECT_TRUE(WaitForScreen(QStringLiteral("%1_prompt%2").arg(m_shot).arg(m_count),
                                  [&](const QImage& screen) {
                                      return Painted(screen, prompt) &&
                                             prompt->PasswordEdit()->text().isEmpty() &&
                                             testsupport::ScreenHasKeyboard(prompt->PasswordEdit());
                                  }))
            << "prompt " << m_count << " shows no empty field with the keyboard in it";
        const PromptAnswer answer = m_answers.empty() ? PromptAnswer{} : m_answers.front();
        if (!m_answers.empty())
            m_answers.pop_front();
        if (answer.password.isEmpty()) {
            Click(prompt->CancelButton());
        } else {
            testsupport::ScreenTypeInto(prompt->PasswordEdit(), answer.password);
            // The field shows the typed password masked, never in clear.
            EXPECT_FALSE(prompt->PasswordEdit()->displayText().contains(answer.password));
            if (prompt->RememberBox()->isChecked() != answer.remember)
                Click(prompt->RememberBox());
            EXPECT_TRUE(Wait([&] { return prompt->RememberBox()->isChecked() == answer.remember; }))
                << "the remember box does not take the click";
            Click(prompt->OkButton());
        }
        EXPECT_TRUE(Wait([&] { return !prompt->isVisible(); }, 10000)) << "the prompt stays open";
        m_working = false;
    }

    QString m_shot;
    std::deque<PromptAnswer> m_answers;
    QTimer m_poll;
    int m_count = 0;
    bool m_working = false;
};

// The guarded tree listed afresh (after the start tree) and its day picked: the preview asks
// for each of its cells' pictures.
void ListGuarded(Prompts* prompts) {
    const std::string tree = GuardedTree();
    ASSERT_FALSE(tree.empty());
    ListTree(g_rig->recorder);
    if (::testing::Test::HasFatalFailure())
        return;
    ListTree(tree);
    if (::testing::Test::HasFatalFailure())
        return;
    PickDay(programtest::DayFolders(tree).at(0));
    ASSERT_TRUE(prompts->WaitSettled()) << "the preview did not end its pictures";
}

// The operator double-clicks preview cell `cell` of the listed guarded tree (shown again first
// when the video panel is in front); the prompts that came for the open. A cell that must not
// open (`opens` false) is given the quiet wait for what must not happen.
int OpenGuarded(Prompts* prompts, int cell, bool opens = true) {
    ShowFilePanel();
    if (::testing::Test::HasFatalFailure())
        return -1;
    EXPECT_TRUE(prompts->WaitSettled());
    const int before = prompts->Count();
    PressCell(cell, Qt::LeftButton, true);
    // The open ends with the prompts answered: the recording plays or the program is back.
    if (opens)
        Wait([&] { return prompts->Settled() && (PlaysGuarded() || prompts->Count() > before); });
    QTest::qWait(kQuietMs);
    EXPECT_TRUE(prompts->WaitSettled());
    return prompts->Count() - before;
}

// The guarded recording plays: the engine's clock runs and its first window shows the test
// picture of the guarded tree.
void ExpectGuardedPlays(const QString& shot) {
    ASSERT_TRUE(Wait(PlaysGuarded)) << "the guarded recording does not play";
    if (Video()->GetPlayer().IsPaused())
        Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
    EXPECT_TRUE(Advances()) << "the engine's clock does not run";
    EXPECT_TRUE(WaitForScreen(shot, [](const QImage& screen) {
        return ReadMarks(PictureIn(screen, 0)).frame >= 0;
    })) << "the first window shows no picture of the recording";
}

// Nothing of the guarded tree plays and the program goes on: its main window takes clicks (the
// file panel button shows the panel).
void ExpectNothingPlays() {
    EXPECT_FALSE(PlaysGuarded()) << "a guarded recording plays without its password";
    ShowFilePanel();
    EXPECT_TRUE(Main()->isVisible());
}

// The files the program writes in its home and its folder, where no password may stand in
// clear: the settings, the logs, the saved-password file.
void ExpectNoClearPassword(const char* password) {
    const QByteArray secret(password);
    int read = 0;
    for (const std::string& root : {g_rig->home + "config", g_rig->home + "state",
                                    g_rig->home + "data", testsupport::BinDir() + "Log"}) {
        QDirIterator files(QString::fromStdString(root), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++read;
            EXPECT_FALSE(file.readAll().contains(secret))
                << file.fileName().toStdString() << " holds the password in clear";
        }
    }
    EXPECT_GT(read, 0) << "no file of the program was found to read";
}

// The length of the password the saved-password file holds (its little-endian length field),
// -1 when the file cannot be read.
int SavedPasswordLength() {
    QFile file(CSetting::Instance()->GetPasswordFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = file.read(16);
    if (header.size() < 16)
        return -1;
    return int(uint8_t(header[8]) | uint8_t(header[9]) << 8 | uint8_t(header[10]) << 16 |
               uint8_t(header[11]) << 24);
}

void Rows(std::vector<Row>* rows) {
    rows->push_back(
        {"MapType_ChangeCancelled",
         "the map type chosen and the dialog cancelled: no restart, the map keeps its tiles", [] {
             PlayStartTree();
             ASSERT_FALSE(::testing::Test::HasFatalFailure());
             ASSERT_EQ(SettingLine("TYPE"), TypeLine(kMapTypes[0]));
             EXPECT_TRUE(MapShows("MapType_ChangeCancelled_before", kMapTypes[0]))
                 << "the map does not show the tiles of the type in effect";
             const size_t boxes = g_rig->boxes.size();
             InConfig([](CConfigDlg* dialog) {
                 ChooseMapType(dialog, kMapTypes[1]);
                 Click(dialog->Control(CConfigDlg::IDCANCEL));
             });
             QTest::qWait(kQuietMs);
             EXPECT_EQ(g_rig->boxes.size(), boxes)
                 << "asked: " << g_rig->boxes.back().toStdString();
             EXPECT_EQ(SettingLine("TYPE"), TypeLine(kMapTypes[0]));
             EXPECT_TRUE(Main()->isVisible()) << "the program closed";
             EXPECT_TRUE(MapShows("MapType_ChangeCancelled_after", kMapTypes[0]))
                 << "the map changed its tiles";
         }});
    rows->push_back(
        {"Password_WrongThenCancel",
         "a wrong password brings the prompt back; cancelled, no picture is made and the "
         "recording does not open; the program goes on",
         [] {
             const QString wrong = QString::fromUtf8(kWrongPassword);
             // The preview asks once for each of the three cells, once more after the wrong
             // password.
             Prompts prompts("Password_WrongThenCancel", {{wrong, false}});
             ListGuarded(&prompts);
             ASSERT_FALSE(::testing::Test::HasFatalFailure());
             EXPECT_EQ(prompts.Count(), 4) << "the prompt did not come back after the wrong "
                                              "password, or came more often";
             // A cell without its picture does not open.
             EXPECT_EQ(OpenGuarded(&prompts, 0, false), 0);
             ExpectNothingPlays();
             EXPECT_EQ(SavedPasswordLength(), 0) << "a password was saved";
         }});
    rows->push_back(
        {"Password_Right",
         "the right password makes the picture and plays the recording; not remembered, every "
         "open asks again",
         [] {
             const QString right = QString::fromUtf8(kRightPassword);
             // The first cell's picture is made with the password, the two others cancelled.
             Prompts prompts("Password_Right", {{right, false}});
             ListGuarded(&prompts);
             ASSERT_FALSE(::testing::Test::HasFatalFailure());
             EXPECT_EQ(prompts.Count(), 3);
             prompts.Queue({right, false});
             EXPECT_EQ(OpenGuarded(&prompts, 0), 1) << "the open did not ask";
             ExpectGuardedPlays("Password_Right_playing");
             EXPECT_EQ(Video()->GetCurrentIndex(), 0) << "another recording than the one chosen";
             EXPECT_EQ(SavedPasswordLength(), 0) << "a password not to keep was saved";
             // Opened again: asked again, and Cancel leaves nothing playing.
             EXPECT_EQ(OpenGuarded(&prompts, 0), 1) << "the next open did not ask";
             ExpectNothingPlays();
             ExpectNoClearPassword(kRightPassword);
             ExpectNoClearPassword(kWrongPassword);
         }});
    rows->push_back(
        {"Password_Remembered",
         "a remembered password opens recordings without a prompt; Clear passwords in the "
         "settings makes the next open ask again",
         [] {
             const QString right = QString::fromUtf8(kRightPassword);
             // Each cell the preview asks for before the password is kept gets it again.
             Prompts prompts("Password_Remembered", {{right, true}, {right, true}, {right, true}});
             ListGuarded(&prompts);
             ASSERT_FALSE(::testing::Test::HasFatalFailure());
             EXPECT_GE(prompts.Count(), 1);
             EXPECT_EQ(SavedPasswordLength(), int(std::strlen(kRightPassword)))
                 << "the password was not saved";
             ExpectNoClearPassword(kRightPassword);
             prompts.Queue({});
             EXPECT_EQ(OpenGuarded(&prompts, 2), 0) << "the remembered password was asked again";
             ExpectGuardedPlays("Password_Remembered_playing");
             EXPECT_EQ(Video()->GetCurrentIndex(), 2) << "another recording than the one chosen";
             // Cleared in the settings: the file keeps no password, the next open asks.
             InConfig([](CConfigDlg* dialog) {
                 QWidget* clear = dialog->Control(CConfigDlg::IDC_BTN_CLEAR_PASSWORDS);
                 EXPECT_TRUE(clear->isEnabled());
                 Click(clear);
                 EXPECT_TRUE(Wait([] { return SavedPasswordLength() == 0; }))
                     << "the saved password is still there";
                 EXPECT_TRUE(Wait([&] { return !clear->isEnabled(); }));
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             EXPECT_EQ(OpenGuarded(&prompts, 1), 1) << "the open after Clear passwords did not ask";
             ExpectNothingPlays();
         }});
    rows->push_back(
        {"MapType_ChangeRestarts",
         "another map type and OK: the restart question, the program closes and starts again "
         "with the type written to its settings",
         [] {
             PlayStartTree();
             ASSERT_FALSE(::testing::Test::HasFatalFailure());
             const size_t boxes = g_rig->boxes.size();
             g_rig->language = SettingLine("LANG");
             InConfig([](CConfigDlg* dialog) {
                 ChooseMapType(dialog, kMapTypes[1]);
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }))
                 << "no restart question";
             EXPECT_EQ(g_rig->boxes.back(), Text(10606));
             EXPECT_EQ(SettingLine("TYPE"), TypeLine(kMapTypes[1]));
             g_rig->restarting = true;
             EXPECT_TRUE(Wait([] { return !Main() || !Main()->isVisible(); }))
                 << "the program did not close to start again";
         }});
    rows->push_back({"Restarted_MapType_Shown",
                     "the program started again shows the chosen type's tiles on its map", [] {
                         EXPECT_EQ(SettingLine("TYPE"), TypeLine(kMapTypes[1]));
                         PlayStartTree();
                         ASSERT_FALSE(::testing::Test::HasFatalFailure());
                         EXPECT_TRUE(MapShows("Restarted_MapType_Shown", kMapTypes[1]))
                             << "the map does not show the chosen type's tiles";
                     }});
}

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    Rows(&rows);
    return rows;
}
