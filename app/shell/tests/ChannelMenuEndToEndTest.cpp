// End to end: the program's own main routine runs in this process on a recorder folder of
// nine channels written by mkrec, and the operator deletes and saves copies of files through
// the channel windows' context menus: a right click on the window, the menu item chosen with
// the keyboard, the message from the window to the main window, the confirmation (through the
// message-box seam) and the save dialog (typed into). A digest of the whole folder before and
// after shows that only the file the chosen window showed went, and that a copy left the
// folder as it was.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "Calendar.h"
#include "ChannelCopyJob.h"
#include "DlgPanelFile.h"
#include "DlgPreview.h"
#include "DlgVideo.h"
#include "QtTestSupport.h"
#include "RunningProgram.h"
#include "Setting.h"
#include "TestSupport.h"
#include "TressloApp.h"
#include "TressloDlg.h"
#include "WndCalendar.h"
#include "WndPreview.h"
#include "WndVideo.h"

namespace {

using testsupport::TempDir;

constexpr int kWaitMs = 120000;

using programtest::Digests;
using programtest::FileDigest;
using programtest::MainWindow;
using programtest::Settled;
using programtest::Text;
using programtest::TreeDigests;

// What the run saw, kept for the checks after the program ended.
struct Session {
    std::string home;
    std::string card;
    int channels = 0;  // of every recording, so the last window is window channels - 1
    std::vector<QString> boxes;
    bool driven = false;
};
Session g_run;

class Operator {
public:
    void Drive() {
        dialog_ = MainWindow();
        // Copies first: a delete may take a recording's file, or the whole recording, away.
        const int last = g_run.channels - 1;
        if (dialog_ && ListsTheDay() && CopiesThroughWindow(0, last) && CopiesThroughWindow(1, 4) &&
            DeletesThroughWindow(2, 1) && DeletesThroughWindow(0, last))
            g_run.driven = true;
        Close();
    }

private:
    bool ListsTheDay() {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_, kWaitMs));
        CWndCalendar* calendar = dialog_->GetFilePanel()->GetCalendar();
        const bool found = QTest::qWaitFor(
            [&] { return Settled(dialog_) && calendar->GetDates().size() == 1u; }, kWaitMs);
        EXPECT_TRUE(found);
        if (!found)
            return false;
        const DateEntry day = calendar->GetDates().front();
        CCalendar* grid = calendar->GetCalendar();
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->DayBox(day.day).center());
        const bool listed = QTest::qWaitFor(
            [&] { return Settled(dialog_) && dialog_->Search().PlayList().size() >= 3u; }, kWaitMs);
        EXPECT_TRUE(listed) << "listed: " << dialog_->Search().PlayList().size();
        return listed;
    }

    // A double click on the preview picture `entry` plays that recording; true once its nine
    // windows show.
    bool Plays(int entry, FileGroupCopy* shown) {
        CDlgPreview* preview = dialog_->GetPreview();
        dialog_->ShowPanel(0);
        const bool pictured =
            QTest::qWaitFor([&] { return !preview->GetPreviewPath(entry).isEmpty(); }, kWaitMs);
        EXPECT_TRUE(pictured) << "no preview picture " << entry;
        if (!pictured)
            return false;
        QTest::mouseDClick(preview->Cell(entry), Qt::LeftButton);
        video_ = dialog_->GetVideoView();
        const bool open = QTest::qWaitFor(
            [&] {
                return video_->IsPlayerOpen() && video_->GetCurrentIndex() == entry &&
                       video_->GetChannelWnd(g_run.channels - 1) &&
                       video_->GetChannelWnd(g_run.channels - 1)->isVisible();
            },
            kWaitMs);
        EXPECT_TRUE(open) << "recording " << entry << " did not open in nine windows: open "
                          << video_->IsPlayerOpen() << ", entry " << video_->GetCurrentIndex()
                          << ", ninth window shown "
                          << (video_->GetChannelWnd(g_run.channels - 1) &&
                              video_->GetChannelWnd(g_run.channels - 1)->isVisible())
                          << ", channels " << video_->GetOpenChannelCount();
        return open && video_->GetShownGroup(shown);
    }

    // Right-clicks the channel window and chooses the menu's item of `command` with the keys.
    void ChooseFromWindowMenu(int window, int command, const char* shot) {
        CWndVideo* target = video_->GetChannelWnd(window);
        ASSERT_NE(target, nullptr);
        QTimer answer;
        bool chosen = false;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            answer.stop();
            for (QAction* action : menu->actions()) {
                if (action->data().toInt() == command) {
                    menu->setActiveAction(action);
                    testsupport::SaveTestShot(menu, QString::fromLatin1(shot));
                    chosen = true;
                    break;
                }
            }
            QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
        });
        answer.start(50);
        QTest::mousePress(target, Qt::RightButton, {}, target->rect().center());
        QTest::mouseRelease(target, Qt::RightButton, {}, target->rect().center());
        EXPECT_TRUE(chosen) << "no menu item " << command << " on window " << window;
    }

    // Deletes through window `window` while recording `entry` plays: only the file that window
    // showed leaves the folder, the question names it once and the result names each of its
    // channels.
    bool DeletesThroughWindow(int entry, int window) {
        FileGroupCopy shown{};
        if (!Plays(entry, &shown))
            return false;
        const QString path = QString::fromUtf8(shown.group.paths[window]);
        const Digests before = TreeDigests(QString::fromStdString(g_run.card));
        const size_t boxes = g_run.boxes.size();
        ChooseFromWindowMenu(window, kCmdDeleteFirst + window,
                             window == 8 ? "channel_menu_ninth_window" : "channel_menu_window");
        const bool answered =
            QTest::qWaitFor([&] { return g_run.boxes.size() >= boxes + 2; }, kWaitMs);
        EXPECT_TRUE(answered) << "no delete question and result";
        if (!answered)
            return false;
        EXPECT_EQ(g_run.boxes[boxes].count(path), 1) << g_run.boxes[boxes].toStdString();
        // The result names every channel the file held, one line each.
        QString deleted;
        for (int slot = 0; slot < shown.group.count; ++slot) {
            if (QString::fromUtf8(shown.group.paths[slot]) == path)
                deleted += Text(10004) + QString::number(shown.group.channels[slot] + 1) +
                           QLatin1Char(':') + path + QLatin1Char(' ') + Text(20601) +
                           QLatin1Char('\n');
        }
        EXPECT_EQ(g_run.boxes[boxes + 1].toStdString(), deleted.toStdString());
        Digests expected = before;
        expected.erase(path);
        EXPECT_EQ(TreeDigests(QString::fromStdString(g_run.card)), expected)
            << "more than " << path.toStdString() << " changed";
        return !QFileInfo::exists(path);
    }

    // Saves a copy through window `window` while recording `entry` plays: the save dialog
    // opens in the output folder, the copy there holds the window's file exactly, and the
    // recorder folder is as it was.
    bool CopiesThroughWindow(int entry, int window) {
        FileGroupCopy shown{};
        if (!Plays(entry, &shown))
            return false;
        const QString source = QString::fromUtf8(shown.group.paths[window]);
        const Digests before = TreeDigests(QString::fromStdString(g_run.card));
        const QString name =
            QStringLiteral("copy-window-%1.%2").arg(window + 1).arg(QFileInfo(source).suffix());
        QString target;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* edit =
                files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!edit || !edit->isVisible())
                return;
            answer.stop();
            EXPECT_EQ(QDir(files->directory()).canonicalPath(),
                      QDir(CSetting::Instance()->GetOutputPath(false)).canonicalPath());
            EXPECT_EQ(edit->text(), QFileInfo(source).fileName());
            testsupport::SaveTestShot(files, QStringLiteral("channel_copy_file_dialog"));
            edit->setCompleter(nullptr);
            edit->selectAll();
            QTest::keyClicks(edit, name);
            target = files->directory().filePath(name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        answer.start(50);
        const size_t boxes = g_run.boxes.size();
        ChooseFromWindowMenu(window, kCmdCopyFirst + window, "channel_menu_copy");
        const bool ended = QTest::qWaitFor(
            [&] { return g_run.boxes.size() > boxes && !dialog_->CopyJob()->IsRunning(); },
            kWaitMs);
        answer.stop();
        EXPECT_TRUE(ended) << "the copy did not end";
        if (!ended)
            return false;
        EXPECT_EQ(g_run.boxes.back(), Text(20607) + QLatin1Char('\n') + target);
        EXPECT_FALSE(target.isEmpty());
        EXPECT_EQ(FileDigest(target), FileDigest(source));
        EXPECT_EQ(TreeDigests(QString::fromStdString(g_run.card)), before);
        return FileDigest(target) == FileDigest(source);
    }

    void Close() { programtest::CloseProgram(dialog_, kWaitMs); }

    CTressloDlg* dialog_ = nullptr;
    CDlgVideo* video_ = nullptr;
};

void StartOperator() {
    QTimer::singleShot(0, [] {
        static Operator op;
        op.Drive();
    });
}

struct CardFormat {
    const char* name;  // the mkrec format
    int channels;
};
void PrintTo(const CardFormat& f, std::ostream* os) {
    *os << f.name;
}

class ChannelMenu : public testing::TestWithParam<CardFormat> {
protected:
    void SetUp() override {
        programtest::UseHome(m_home.path());
        g_run = Session();
        g_run.home = m_home.path();
        g_run.card = m_home.file("card");
        g_run.channels = GetParam().channels;
        std::string error;
        ASSERT_TRUE(programtest::MakeTree(
            {"--format", GetParam().name, "--days", "1", "--channels",
             std::to_string(GetParam().channels), "--recordings", "3", "--alarms", "0", "--length",
             "2", "--size", "176x144", "--no-gps", "--out", g_run.card},
            &error))
            << error;
        programtest::KeepMessageBoxes(&g_run.boxes);
    }
    void TearDown() override { SetMessageBoxHandler({}); }

    TempDir m_home;
};

TEST_P(ChannelMenu, DeleteAndCopyActOnTheFileOfTheWindowChosen) {
    qAddPreRoutine(&StartOperator);
    const int code = programtest::RunMainRoutine(g_run.card);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(g_run.driven);
}

// ".mdv" keeps every channel of a moment (at most eight) in one file; the other format one
// file per channel, nine here for the ninth window.
INSTANTIATE_TEST_SUITE_P(Formats, ChannelMenu,
                         testing::Values(CardFormat{"larch", 8}, CardFormat{"cedar", 9}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The program makes its own application object; this test program has none before.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
