/*
 * Builds rows that check that a channel window's file item acts on the recording its menu was
 * opened on, even after loop play has moved the engine to another recording. Each row makes its
 * own tree with mkrec (three recordings, four channels in one file each), lists it, plays the
 * day's last recording near its end with loop play on and keeps every file's digest. It then opens
 * window 1's menu and holds it open until the engine has opened the first recording, and only then
 * chooses Delete or Save a copy. The item text, message boxes and file digests are checked against
 * the named recording, and the rig's own tree is listed again at the end.
 */
#include "HeldMenuRows.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <map>

#include "AppMessageBox.h"
#include "ConfigDlg.h"
#include "CxTressloButton.h"
#include "DlgCtrlBar.h"
#include "DlgPreview.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "QtTestSupport.h"
#include "ScreenInput.h"
#include "Setting.h"
#include "StaticProgress.h"
#include "TressloDlg.h"
#include "WndVideo.h"
#include "WndView.h"

namespace acceptance {

// The loop check box toggles the setting, so this returns early when the setting already matches;
// the dialog is clicked only when the state must change.
void EnsureLoopPlay(bool on) {
    if ((CSetting::Instance()->IsLoopPlay() != 0) == on)
        return;
    // The dialog's work is set up before the menu item is chosen, so it is waiting when the dialog
    // opens. It closes the dialog with OK, which stores the setting.
    programtest::WhenShown<CConfigDlg> open([](CConfigDlg* dialog) {
        Click(dialog->Control(CConfigDlg::IDC_CHECK_LOOP));
        Click(dialog->Control(CConfigDlg::IDOK));
        EXPECT_TRUE(Wait([&] { return !dialog->isVisible(); }, 10000));
    });
    EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_CONFIG));
    EXPECT_TRUE(open.Wait(kRowWaitMs));
    // The settings file must hold LOOP=1 or LOOP=0 after OK, so the change is checked where it is
    // stored.
    EXPECT_EQ(SettingLine("LOOP"), QStringLiteral("LOOP=%1").arg(on ? 1 : 0));
}

namespace {

// Three consecutive recordings of 20 seconds whose one file holds all four channels, as the
// recorder of the fault report wrote them; a tree of its own for each row, since a row deletes.
constexpr int kRecordings = 3;

// The folder name carries the row's name and prefix, so no two rows share a tree. On mkrec's
// failure the result is empty, and the rows assert against that.
std::string HeldTree(const std::string& name) {
    std::string error;
    const std::string folder = g_rig->home + "/" + name;
    if (programtest::MakeTree({"--format", "larch", "--channels", "4", "--days", "1", "--first-day",
                               "2024-05-14", "--recordings", std::to_string(kRecordings),
                               "--alarms", "0", "--length", "20", "--no-gps", "--out", folder},
                              &error))
        return folder;
    ADD_FAILURE() << "mkrec failed: " << error;
    return {};
}

// Seconds only: starts compare at whole-second resolution, as file information and listed groups
// both give them.
QDateTime ToDateTime(const SYSTEMTIME& t) {
    return QDateTime(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond));
}

// The start of the recording the engine has open, by its file information.
QDateTime EngineStart() {
    // With no player open, or no file information, this gives an invalid date-time, which equals
    // no valid start, so the waits go on polling.
    PlayInfo info{};
    if (!Video()->IsPlayerOpen() || !Video()->GetPlayer().GetFileInfo(&info))
        return {};
    return ToDateTime(info.start);
}

// Every file of the tree with its digest.
std::map<QString, QByteArray> TreeDigests(const std::string& tree) {
    std::map<QString, QByteArray> digests;
    // Keys are cleaned paths, so the delete row can compare them with QDir::cleanPath of the named
    // file.
    QDirIterator it(QString::fromStdString(tree), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir::cleanPath(it.next());
        digests[path] = Digest(path);
    }
    return digests;
}

// The files of `before` that are gone or changed now.
QStringList Touched(const std::map<QString, QByteArray>& before) {
    QStringList touched;
    // Only paths present before are looked at; files added since are not reported.
    for (const auto& [path, digest] : before) {
        if (!QFileInfo::exists(path) || Digest(path) != digest)
            touched << path;
    }
    return touched;
}

enum class FileItem { kDelete, kCopy };

// What a row found: the recording its menu named (the day's last, playing near its end), the
// one play loops on to, and the tree's files before the row acted.
struct HeldMenu {
    FileGroupCopy named{};
    FileGroupCopy next{};
    std::map<QString, QByteArray> before;
    // The item's text, read once, when the menu first showed.
    QString itemText;
};

// The day's last recording of `tree` plays near its end, with loop play on.
void PlayNearEndOfLast(const std::string& tree, HeldMenu* held) {
    EnsureLoopPlay(true);
    ListTree(tree);
    // A fatal failure inside a helper only ends that helper, so the row's own path is stopped
    // here.
    if (::testing::Test::HasFatalFailure())
        return;
    PickDay(programtest::DayFolders(tree).at(0));
    if (::testing::Test::HasFatalFailure())
        return;
    const std::vector<FileGroupCopy> listed = Listed();
    // With loop play, play wraps from the last recording to the first, so these two are the named
    // one and the next.
    ASSERT_EQ(listed.size(), size_t(kRecordings));
    held->named = listed.back();
    held->next = listed.front();
    ASSERT_EQ(held->named.group.count, 4);
    // The two recordings must lie in different files, or the row could not tell which one an item
    // acted on.
    ASSERT_NE(PathOf(held->named.group, 0), PathOf(held->next.group, 0));
    held->before = TreeDigests(tree);

    CDlgPreview* preview = Main()->GetPreview();
    // The result is ignored; the double click below only needs the preview to have settled.
    Wait([&] { return !preview->IsBusy(); });
    const QDateTime namedStart = ToDateTime(held->named.group.start);
    // Cell 2 is the third recording, the day's last.
    PressCell(kRecordings - 1, Qt::LeftButton, true);
    ASSERT_TRUE(Wait([&] { return EngineStart() == namedStart; }))
        << "the day's last recording did not open";
    EnsureNormalSpeed();
    if (Video()->GetPlayer().IsPaused())
        Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
    // At about 13 of its 20 seconds: a click on the play bar.
    CStaticProgress* progress = Video()->GetCtrlBar()->GetProgress();
    // 65% of a 20-second bar is about 13 s. The wait below needs at least 12000 ms of play,
    // unpaused, leaving several seconds before the loop.
    testsupport::ScreenClick(progress,
                             QPoint(progress->width() * 65 / 100, progress->height() / 2));
    ASSERT_TRUE(Wait([&] {
        return EngineStart() == namedStart && Video()->GetPlayer().GetPlayTime() >= 12000 &&
               !Video()->GetPlayer().IsPaused();
    })) << "play did not run near the recording's end";
}

// Window 1's menu is opened with a right click and held open until the engine has looped on to
// the day's first recording; then the item of `item` is chosen.
void ChooseWhilePlayMovesOn(const QString& shot, FileItem item, HeldMenu* held) {
    const QDateTime nextStart = ToDateTime(held->next.group.start);
    const int command = (item == FileItem::kDelete ? kCmdDeleteFirst : kCmdCopyFirst) + 0;
    MenuChoice choice(QString(), command);
    bool opened = false;
    // The callback runs on every poll while the menu is open. Returning false keeps the menu open
    // and unchosen.
    choice.HoldUntil([&](QMenu* menu) {
        if (!opened) {
            opened = true;
            for (QAction* action : menu->actions()) {
                if (action->data().toInt() == command)
                    held->itemText = action->text();
            }
            testsupport::SaveTestShot(ScreenNow(), QStringLiteral("acceptance/%1_menu").arg(shot));
        }
        // The operator chooses once play has looped on to the day's first recording and its
        // pictures show beside the menu.
        if (EngineStart() != nextStart || Video()->GetPlayer().GetPlayTime() < 1000)
            return false;
        const QImage screen = ScreenNow();
        if (!PicturesShownBeside(screen, menu))
            return false;
        testsupport::SaveTestShot(screen, QStringLiteral("acceptance/%1_menu_held").arg(shot));
        return true;
    });
    // The menu poller already runs, so it finds the menu the right click opens.
    CWndVideo* window = Video()->GetChannelWnd(0);
    testsupport::ScreenClick(window->GetPictureWindow(),
                             window->GetPictureWindow()->rect().center(), Qt::RightButton);
    ASSERT_TRUE(choice.Wait(kRowWaitMs)) << "window 1's menu did not open or was not chosen from";
    ASSERT_TRUE(choice.Chosen()) << "window 1's menu has no such item";
    // The engine is still on the next recording after the choice, so the item acted while play had
    // moved on.
    EXPECT_EQ(EngineStart(), nextStart);
}

// The menu's item names window 1's channel of the recording it was opened on.
void ExpectItemNames(const HeldMenu& held, int text) {
    // The expected text is the item's string, a space, the channel label, the 1-based channel
    // (channels[0] 0 gives 1), a colon and the file's name without its folder.
    const QString path = PathOf(held.named.group, 0);
    const QString expected = Text(text) + QLatin1Char(' ') + Text(10004) +
                             QString::number(held.named.group.channels[0] + 1) + QLatin1Char(':') +
                             QFileInfo(path).fileName();
    EXPECT_EQ(held.itemText.toStdString(), expected.toStdString());
}

}  // namespace

void HeldChannelMenuRows(std::vector<Row>* rows, const std::string& prefix) {
    rows->push_back(
        {prefix + "ChannelMenu_HeldOpen_DeletesTheRecordingItNamed",
         "window 1's menu opened near the end of the day's last recording and held open while "
         "play loops on to the first: Delete asks about and deletes the last recording's file, "
         "every other file stays as it was",
         [prefix] {
             const std::string name = prefix + "ChannelMenu_HeldOpen_DeletesTheRecordingItNamed";
             const std::string tree = HeldTree("held_delete_" + prefix);
             ASSERT_FALSE(tree.empty());
             HeldMenu held;
             PlayNearEndOfLast(tree, &held);
             if (::testing::Test::HasFatalFailure())
                 return;
             const size_t boxes = g_rig->boxes.size();
             // Two answers: OK to the delete question, then OK to the box that reports the result.
             g_rig->answers = {IDOK, IDOK};
             ChooseWhilePlayMovesOn(QString::fromStdString(name), FileItem::kDelete, &held);
             if (::testing::Test::HasFatalFailure())
                 return;
             ExpectItemNames(held, 10039);
             ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() >= boxes + 2; }))
                 << "no question and result";
             const QString namedPath = PathOf(held.named.group, 0);
             // The question's first line names the channel and the full path of the file to
             // delete.
             const QStringList question = g_rig->boxes.at(boxes).split(QLatin1Char('\n'));
             EXPECT_EQ(question.value(0).toStdString(),
                       (Text(10004) + QString::number(held.named.group.channels[0] + 1) +
                        QLatin1Char(':') + namedPath)
                           .toStdString());
             EXPECT_FALSE(g_rig->boxes.at(boxes).contains(PathOf(held.next.group, 0)))
                 << g_rig->boxes.at(boxes).toStdString();
             // The joined list must equal the named file alone: only it changed or went away.
             EXPECT_EQ(Touched(held.before).join(QStringLiteral(", ")).toStdString(),
                       QDir::cleanPath(namedPath).toStdString());
             EXPECT_FALSE(QFileInfo::exists(namedPath));
             // The rig's main tree is listed again for the rows that follow.
             ListTree(g_rig->recorder);
         }});
    rows->push_back(
        {prefix + "ChannelMenu_HeldOpen_CopiesTheRecordingItNamed",
         "window 1's menu opened near the end of the day's last recording and held open while "
         "play loops on to the first: Save a copy saves the last recording's file, byte for "
         "byte, and touches no file of the tree",
         [prefix] {
             const std::string name = prefix + "ChannelMenu_HeldOpen_CopiesTheRecordingItNamed";
             const std::string tree = HeldTree("held_copy_" + prefix);
             ASSERT_FALSE(tree.empty());
             HeldMenu held;
             PlayNearEndOfLast(tree, &held);
             if (::testing::Test::HasFatalFailure())
                 return;
             const QString target =
                 QString::fromStdString(g_rig->out + "/held_copy_" + prefix + ".bin");
             // Removed first, so the save dialog asks no replace question and the digest comes
             // from this row's copy.
             QFile::remove(target);
             // Made before the menu choice, so its timers are already polling when the save dialog
             // opens.
             FileDialogAnswer answer(target);
             const size_t boxes = g_rig->boxes.size();
             ChooseWhilePlayMovesOn(QString::fromStdString(name), FileItem::kCopy, &held);
             if (::testing::Test::HasFatalFailure())
                 return;
             ExpectItemNames(held, 20604);
             EXPECT_TRUE(answer.Wait(kRowWaitMs)) << "no save dialog";
             ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; })) << "no result";
             // The result box holds its text, then the target path on the next line.
             EXPECT_EQ(g_rig->boxes.at(boxes).toStdString(),
                       (Text(20607) + QLatin1Char('\n') + target).toStdString());
             const QByteArray copied = Digest(target);
             EXPECT_FALSE(copied.isEmpty());
             EXPECT_EQ(copied, Digest(PathOf(held.named.group, 0)));
             // The copy must differ from the next recording's file, so it cannot be a copy of what
             // plays now.
             EXPECT_NE(copied, Digest(PathOf(held.next.group, 0)));
             EXPECT_TRUE(Touched(held.before).isEmpty())
                 << Touched(held.before).join(QStringLiteral(", ")).toStdString();
             ListTree(g_rig->recorder);
         }});
}

}  // namespace acceptance
