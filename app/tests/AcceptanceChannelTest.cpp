// The operator's acceptance table of the channel windows' menus: for each of the nine windows,
// mirroring it and all of them, the configuration dialog, one window, and saving a copy of and
// deleting its channel's file; each row checks that the window chosen, and it alone, was acted
// on (see AcceptanceTable.h for how a table runs).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "AcceptanceTable.h"
#include "ConfigDlg.h"
#include "CxTressloButton.h"
#include "DlgCtrlBar.h"
#include "DlgVideo.h"
#include "RunningProgram.h"
#include "WndVideo.h"

using namespace acceptance;

namespace {

// The windows `mirrored` show the mirror image of their picture in `before`, every other
// window the picture itself.
bool MirroredAlone(const QImage& screen, const QImage& before, const std::vector<int>& mirrored) {
    // Each window's picture is compared with the same window in the held screen `before`. A listed
    // window must show the mirror image. Any other window must carry the same frame number, so
    // with an empty list every window must look as it did when held.
    for (int w = 0; w < kWindows; ++w) {
        const QImage reference = PictureIn(before, w);
        const QImage shown = PictureIn(screen, w);
        // A window counts as mirrored when its index appears anywhere in the list; listing it
        // twice changes nothing.
        const bool flipped = std::find(mirrored.begin(), mirrored.end(), w) != mirrored.end();
        if (flipped ? !IsMirrorImage(shown, reference)
                    : ReadMarks(shown).frame != ReadMarks(reference).frame)
            return false;
    }
    // Reached only when all kWindows windows pass; the first window that fails ends the check with
    // false.
    return true;
}

// Appends six rows per window, in window order, named with the one-based number `n`: index 0 gives
// the suffix Window1.
void ChannelMenuRows(std::vector<Row>* rows) {
    for (int w = 0; w < kWindows; ++w) {
        const std::string n = std::to_string(w + 1);
        rows->push_back(
            {"ChannelMenu_MirrorOne_Window" + n,
             "the window's picture turns into its mirror image at the next picture drawn, the "
             "others stay as they were, and the item undoes it",
             [w, n] {
                 // Held pictures keep the frame numbers still, so any change on the screen can
                 // only come from the menu item.
                 const QImage before = HoldPictures();
                 EXPECT_TRUE(ChooseInWindow(w, kCmdMirrorChannel));
                 EXPECT_TRUE(WaitForScreen(
                     QStringLiteral("ChannelMenu_MirrorOne_Window%1_mirrored")
                         .arg(QString::fromStdString(n)),
                     [&](const QImage& screen) { return MirroredAlone(screen, before, {w}); },
                     kRedrawWaitMs))
                     << "window " << n << " does not show the mirror image";
                 // Choosing the same item again toggles it back: the expected list is empty, so
                 // every window must again match `before`.
                 EXPECT_TRUE(ChooseInWindow(w, kCmdMirrorChannel));
                 EXPECT_TRUE(
                     Wait([&] { return MirroredAlone(ScreenNow(), before, {}); }, kRedrawWaitMs))
                     << "window " << n << " stays mirrored";
             }});
        rows->push_back(
            {"ChannelMenu_MirrorAll_Window" + n,
             "every window's picture turns into its mirror image, and the item undoes it", [w, n] {
                 const QImage before = HoldPictures();
                 EXPECT_TRUE(ChooseInWindow(w, kCmdMirrorAll));
                 EXPECT_TRUE(WaitForScreen(
                     QStringLiteral("ChannelMenu_MirrorAll_Window%1_mirrored")
                         .arg(QString::fromStdString(n)),
                     [&](const QImage& screen) {
                         // Mirror-all is chosen from window w's menu, yet every index from 0 to 8
                         // must flip.
                         return MirroredAlone(screen, before, {0, 1, 2, 3, 4, 5, 6, 7, 8});
                     },
                     kRedrawWaitMs));
                 EXPECT_TRUE(ChooseInWindow(w, kCmdMirrorAll));
                 EXPECT_TRUE(
                     Wait([&] { return MirroredAlone(ScreenNow(), before, {}); }, kRedrawWaitMs))
                     << "the pictures stay mirrored";
             }});
        rows->push_back({"ChannelMenu_Settings_Window" + n,
                         "the configuration dialog opens on the screen", [w, n] {
                             // Playing first gives the dialog pictures beside it, which
                             // PicturesShownBeside looks for.
                             EnsurePlaying();
                             // The handler is registered before the menu choice, so it catches the
                             // dialog as it opens. It checks the screen, then dismisses the
                             // dialog. The row fails at open.Wait if no dialog comes within
                             // kRowWaitMs.
                             programtest::WhenShown<CConfigDlg> open([n](CConfigDlg* dialog) {
                                 EXPECT_TRUE(WaitForScreen(
                                     QStringLiteral("ChannelMenu_Settings_Window%1_dialog")
                                         .arg(QString::fromStdString(n)),
                                     [&](const QImage& screen) {
                                         return Viewable(dialog) && Painted(screen, dialog) &&
                                                PicturesShownBeside(screen, dialog);
                                     }))
                                     << "the dialog is not on the screen";
                                 Dismiss(dialog);
                             });
                             EXPECT_TRUE(ChooseInWindow(w, kCmdSettings));
                             EXPECT_TRUE(open.Wait(kRowWaitMs));
                         }});
        rows->push_back(
            {"ChannelMenu_OneWindow_Window" + n,
             "the menu's one-window item shows this window's picture alone over the video area, "
             "the nine-window button all nine again",
             [w, n] {
                 // The tags are read while all windows still show, so ShowsLayout can tell that
                 // window w's own picture fills the area.
                 const std::array<int, kWindows> tags = TagsShown(HoldPictures());
                 EXPECT_TRUE(ChooseInWindow(w, kCmdOneWindow));
                 EXPECT_TRUE(WaitForScreen(
                     QStringLiteral("ChannelMenu_OneWindow_Window%1_one")
                         .arg(QString::fromStdString(n)),
                     [&](const QImage& screen) { return ShowsLayout(screen, {w}, tags); }));
                 // The control bar's nine-window button restores the layout, checked against all
                 // nine indices with the same tags.
                 Click(Bar(CDlgCtrlBar::IDC_BTN_WND9));
                 EXPECT_TRUE(Wait([&] {
                     return ShowsLayout(ScreenNow(), {0, 1, 2, 3, 4, 5, 6, 7, 8}, tags);
                 }));
             }});
        rows->push_back(
            {"ChannelMenu_SaveCopy_Window" + n,
             "the window's channel file of the playing recording is copied where the operator said",
             [w] {
                 // The window index, taken modulo kPerDay, picks a recording of that day, so
                 // window 0 holds recording 0.
                 HoldRecording(w % kPerDay);
                 const FileGroupCopy shown = Shown();
                 // The copy is named with the one-based number: window 0 writes window_copy_1.bin
                 // in the rig's output folder.
                 const QString copy =
                     QDir(QString::fromStdString(g_rig->out))
                         .filePath(QStringLiteral("window_copy_%1.bin").arg(w + 1));
                 // A copy of a run before (the row repeated) is not the one to compare.
                 QFile::remove(copy);
                 // The tree is digested after the stale copy is removed, so the comparison at the
                 // end sees only what this run wrote.
                 const programtest::Digests before =
                     programtest::TreeDigests(QString::fromStdString(g_rig->out));
                 // The file dialog's answer is armed before the command, so the save dialog gets
                 // `copy` as the operator's choice.
                 FileDialogAnswer answer(copy);
                 // A message box beyond this count marks the copy as finished.
                 const size_t boxes = g_rig->boxes.size();
                 // Each window has its own copy command, offset from kCmdCopyFirst by the window
                 // index.
                 EXPECT_TRUE(ChooseInWindow(w, kCmdCopyFirst + w));
                 EXPECT_TRUE(answer.Wait(10000));
                 EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }, 10000));
                 // A non-empty digest proves the copy exists before it is compared with channel
                 // slot w of the shown group.
                 EXPECT_FALSE(Digest(copy).isEmpty());
                 EXPECT_EQ(Digest(copy), Digest(PathOf(shown.group, w)));
                 // That channel's file alone: nothing else was written beside it.
                 programtest::Digests after =
                     programtest::TreeDigests(QString::fromStdString(g_rig->out));
                 // With the copy taken out, equality proves that no other file was added or
                 // altered.
                 after.erase(copy);
                 EXPECT_EQ(after, before) << "more than the one copy was written";
             }});
        rows->push_back({"ChannelMenu_Delete_Window" + n,
                         "after the operator confirms, the window's channel file of the playing "
                         "recording alone is gone",
                         [w] {
                             // Each window deletes from a recording of its own of the first day.
                             HoldRecording(w % kPerDay);
                             const FileGroupCopy shown = Shown();
                             const QString path = PathOf(shown.group, w);
                             // Without the file the deletion check would pass on nothing, so the
                             // row stops here.
                             ASSERT_TRUE(QFile::exists(path));
                             const size_t boxes = g_rig->boxes.size();
                             EXPECT_TRUE(ChooseInWindow(w, kCmdDeleteFirst + w));
                             // At least two new message boxes must come, the confirmation among
                             // them, before the file is checked.
                             EXPECT_TRUE(
                                 Wait([&] { return g_rig->boxes.size() >= boxes + 2; }, 10000));
                             EXPECT_FALSE(QFile::exists(path));
                             // Slot index and window index coincide: every slot but w must keep
                             // its file.
                             for (int slot = 0; slot < shown.group.count; ++slot) {
                                 if (slot != w) {
                                     EXPECT_TRUE(QFile::exists(PathOf(shown.group, slot))) << slot;
                                 }
                             }
                         }});
    }
}

}  // namespace

// The table the runner takes holds these channel-menu rows alone.
std::vector<Row> TableRows() {
    std::vector<Row> rows;
    ChannelMenuRows(&rows);
    return rows;
}
