// The operator's acceptance table of the batch conversion list (see AcceptanceTable.h for how a
// table runs): clips marked on the playing recording, the list's buttons, menu, rows and their
// own check boxes, stopping a run and closing the list while it runs. Every row reads the files
// the run wrote: which clip each belongs to (its first picture lies at the clip's start), how
// long it plays, and the state the list shows for each clip.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <string>
#include <vector>

#include "AcceptanceTable.h"
#include "AppMessageBox.h"
#include "ConvertedPictures.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgConvertBatch.h"
#include "DlgCtrlBar.h"
#include "DlgVideo.h"
#include "ExportDialogSteps.h"
#include "ItemViewClicks.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "StaticProgress.h"
#include "WndPopoTitle.h"

using namespace acceptance;
using namespace exportsteps;
using testsupport::ScreenClick;
using testsupport::ScreenDoubleClick;

namespace {

// ---- the batch list -----------------------------------------------------------------------

// Two clips of about two seconds are marked on the playing recording with the clip button,
// and the conversion button opens the batch list holding them.
CDlgConvertBatch* OpenBatchOfTwo() {
    EnsureRunning();
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    EXPECT_TRUE(Video()->GetCtrlBar()->GetClipMarks().empty()) << "a clip is marked";
    // Both clips within one recording: from early enough in it.
    EXPECT_TRUE(Wait([] {
        const int at = Video()->GetPlayer().GetPlayTime();
        return at > 0 && at < Video()->GetPlayer().GetDuration() - 9000;
    }));
    for (int clip = 0; clip < 2; ++clip) {
        Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
        EXPECT_TRUE(Wait([] { return Video()->GetClipStart() >= 0; }));
        const int start = Video()->GetPlayer().GetPlayTime();
        EXPECT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() > start + 2000; }));
        Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
        EXPECT_TRUE(
            Wait([&] { return Video()->GetCtrlBar()->GetClipMarks().size() == clip + 1u; }));
    }
    CDlgConvertBatch* batch = OpenedBy<CDlgConvertBatch>(Bar(CDlgCtrlBar::IDC_BTN_AVI));
    if (batch) {
        EXPECT_EQ(batch->Model()->rowCount(), 2);
    }
    return batch;
}

// A right click on the list's row (below the rows with -1) opens its menu, where the item
// with the text of language number `item` is chosen.
bool ChooseInBatchMenu(CDlgConvertBatch* batch, int row, int item) {
    QTableView* list = batch->List();
    const QPoint at = row >= 0
                          ? list->visualRect(batch->Model()->index(row, 2)).center()
                          : QPoint(list->viewport()->width() / 2, list->viewport()->height() - 5);
    MenuChoice choice(Text(item));
    readback::RightClickForMenu(list->viewport(), at, [&] { return choice.Opened(); });
    EXPECT_TRUE(choice.Wait(kRowWaitMs)) << "the list's menu did not open";
    return choice.Chosen();
}

// The middle of a clip's row in the list, where the operator clicks it.
QPoint RowPlace(CDlgConvertBatch* batch, int row) {
    return batch->List()->visualRect(batch->Model()->index(row, 3)).center();
}

// The first clip of the batch's list is chosen with a click.
void ChooseFirstClip(CDlgConvertBatch* batch) {
    ScreenClick(batch->List()->viewport(), RowPlace(batch, 0));
}

// The batch's conversions go to `folder`: chosen with Browse in its conversion dialog, which
// the Conversion button shows and hides again.
void BatchInto(CDlgConvertBatch* batch, const QString& folder) {
    // The dialog opens on the clip chosen in the list.
    ChooseFirstClip(batch);
    Click(batch->ShowConvertButton());
    CDlgConvert* convert = batch->ConvertDialog();
    ASSERT_TRUE(Wait([&] { return Viewable(convert); })) << "the conversion dialog stays hidden";
    BrowseTo(convert, folder);
    // The dialog opens over the batch's button: it is moved out of the way first.
    MoveAside(convert, batch->ShowConvertButton());
    Click(batch->ShowConvertButton());
    EXPECT_TRUE(Wait([&] { return !Viewable(convert); })) << "the conversion dialog stays";
}

// The batch's start button; waits for the run's end box.
void RunBatch(CDlgConvertBatch* batch) {
    const size_t boxes = g_rig->boxes.size();
    Click(batch->StartButton());
    EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes && !batch->IsRunning(); }))
        << "the batch did not end";
}

// The list is emptied through its menu, so later rows find no clip marked.
void EmptyBatch(CDlgConvertBatch* batch) {
    EXPECT_TRUE(ChooseInBatchMenu(batch, -1, 11062));
    EXPECT_TRUE(ChooseInBatchMenu(batch, -1, 11064));
    EXPECT_TRUE(Wait([&] { return batch->Model()->rowCount() == 0; }));
    EXPECT_TRUE(Wait([] { return Video()->GetCtrlBar()->GetClipMarks().empty(); }));
    CloseByTitle(batch);
}

// The batch list, opened again with the conversion button when it was closed (its clips are
// still marked), and emptied.
void EmptyBatchAgain() {
    CDlgConvertBatch* batch = ShownWindow<CDlgConvertBatch>();
    if (!batch) {
        Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
        ASSERT_TRUE(Wait([&] { return (batch = ShownWindow<CDlgConvertBatch>()) != nullptr; }));
    }
    EmptyBatch(batch);
}

// The state the list shows in a clip's row.
QString StateShown(CDlgConvertBatch* batch, int row) {
    return batch->Model()->data(batch->Model()->index(row, 1)).toString();
}

// The files of the batch's clips in `folder`, by the clip each belongs to: its first picture
// lies at the clip's start (a copy starts at the key frame before it, one a second).
std::vector<QStringList> FilesByClip(CDlgConvertBatch* batch, const QString& folder) {
    std::vector<QStringList> byClip(size_t(batch->GetCount()));
    const QStringList names = AviFiles(folder);
    QStringList paths;
    for (const QString& name : names)
        paths << QDir(folder).filePath(name);
    const std::vector<int> firsts = FirstFrames(paths);
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (int clip = 0; clip < batch->GetCount(); ++clip) {
            const int start = batch->Entry(clip).startSecond;
            if (firsts[size_t(i)] >= (start - 1) * kFps && firsts[size_t(i)] <= start * kFps)
                byClip[size_t(clip)] << names[i];
        }
    }
    return byClip;
}

// The clip's files in `folder`: one whole file per channel, each holding that channel alone.
void ExpectClipConverted(CDlgConvertBatch* batch, const QString& folder, const QStringList& files,
                         int clip) {
    SCOPED_TRACE("clip " + std::to_string(clip + 1));
    const ConvertBatchEntry& entry = batch->Entry(clip);
    EXPECT_EQ(files.size(), entry.group.count) << files.join(' ').toStdString();
    for (const QString& name : files) {
        const readback::AviFacts facts = readback::ReadAviHeader(QDir(folder).filePath(name));
        EXPECT_NEAR(facts.seconds, entry.endSecond - entry.startSecond, 1.5) << name.toStdString();
        EXPECT_FALSE(name.contains(QStringLiteral("-partial"))) << name.toStdString();
    }
}

// How the operator ends the run of the stop rows, and what must come of it.
struct StopCase {
    const char* row;
    const char* effect;
    bool byClose;     // the dialog's close button, else its Stop button
    int answer;       // to the close question
    bool secondClip;  // the run goes on to the second clip
};

void BatchRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Batch_ConversionButton",
         "the Conversion button shows the conversion dialog on the chosen clip and hides it "
         "again; the batch "
         "writes both clips' channels into the folder chosen there",
         [] {
             CDlgConvertBatch* batch = OpenBatchOfTwo();
             ASSERT_NE(batch, nullptr);
             const QString folder = NewFolder(QStringLiteral("batch_button"));
             ChooseFirstClip(batch);
             Click(batch->ShowConvertButton());
             CDlgConvert* convert = batch->ConvertDialog();
             QRect place;
             EXPECT_TRUE(Wait([&] { return Viewable(convert, &place); }));
             const QRect screen = QGuiApplication::primaryScreen()->geometry();
             EXPECT_TRUE(screen.contains(place))
                 << "the dialog lies at " << place.x() << "," << place.y() << " off the screen";
             EXPECT_TRUE(WaitForScreen("Batch_ConversionButton_shown", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
             BrowseTo(convert, folder);
             // The dialog opens over the batch's button: it is moved out of the way first.
             MoveAside(convert, batch->ShowConvertButton());
             Click(batch->ShowConvertButton());
             EXPECT_TRUE(Wait([&] { return !Viewable(convert); }));
             EXPECT_TRUE(WaitForScreen("Batch_ConversionButton_hidden", [&](const QImage& screen) {
                 return Painted(screen, batch);
             }));
             RunBatch(batch);
             ExpectWholeFiles(folder, 2 * kChannels, 2);
             EmptyBatch(batch);
         }});
    rows->push_back(
        {"Batch_Menu",
         "inverted checks leave nothing to convert; Remove selected leaves one clip, whose "
         "channels alone are written; Remove unchecked and Remove checked empty the list",
         [] {
             CDlgConvertBatch* batch = OpenBatchOfTwo();
             ASSERT_NE(batch, nullptr);
             const QString folder = NewFolder(QStringLiteral("batch_menu"));
             BatchInto(batch, folder);
             EXPECT_TRUE(ChooseInBatchMenu(batch, -1, 11063));
             const size_t boxes = g_rig->boxes.size();
             Click(batch->StartButton());
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             if (g_rig->boxes.size() > boxes) {
                 EXPECT_EQ(g_rig->boxes.at(boxes).toStdString(), Text(11088).toStdString());
             }
             QTest::qWait(kQuietMs);
             EXPECT_TRUE(AviFiles(folder).isEmpty());
             EXPECT_TRUE(ChooseInBatchMenu(batch, -1, 11062));
             // The first row selected with a click, then removed from its menu.
             ScreenClick(batch->List()->viewport(), RowPlace(batch, 0));
             EXPECT_TRUE(ChooseInBatchMenu(batch, 0, 10039));
             EXPECT_TRUE(Wait([&] { return batch->Model()->rowCount() == 1; }));
             EXPECT_TRUE(WaitForScreen("Batch_Menu_oneLeft", [&](const QImage& screen) {
                 return Painted(screen, batch);
             }));
             RunBatch(batch);
             ExpectWholeFiles(folder, kChannels, 2);
             // The run unchecks the rows it converted.
             EXPECT_TRUE(ChooseInBatchMenu(batch, -1, 11065));
             EXPECT_TRUE(Wait([&] { return batch->Model()->rowCount() == 0; }));
             EXPECT_TRUE(Wait([] { return Video()->GetCtrlBar()->GetClipMarks().empty(); }));
             CloseByTitle(batch);
         }});
    rows->push_back(
        {"Batch_DoubleClick",
         "a double click on the second clip opens the conversion dialog on it: its file "
         "plays as long as the clip",
         [] {
             CDlgConvertBatch* batch = OpenBatchOfTwo();
             ASSERT_NE(batch, nullptr);
             const QString folder = NewFolder(QStringLiteral("batch_doubleclick"));
             const ConvertBatchEntry clip = batch->Entry(1);
             ScreenDoubleClick(batch->List()->viewport(), RowPlace(batch, 1));
             CDlgConvert* convert = batch->ConvertDialog();
             ASSERT_TRUE(Wait([&] { return Viewable(convert); })) << "no dialog opened";
             EXPECT_TRUE(WaitForScreen("Batch_DoubleClick_dialog", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
             BrowseTo(convert, folder);
             CheckOnly(convert->List(), {0});
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             ExpectWholeFiles(folder, 1, clip.endSecond - clip.startSecond);
             const QStringList files = AviFiles(folder);
             if (!files.isEmpty()) {
                 const int first = FirstFrames({QDir(folder).filePath(files.front())}).front();
                 EXPECT_GE(first, (clip.startSecond - 1) * kFps) << "not the second clip's file";
                 EXPECT_LE(first, clip.startSecond * kFps) << "not the second clip's file";
             }
             CloseByTitle(convert);
             EmptyBatch(batch);
         }});
    rows->push_back(
        {"Batch_RowCheckBox",
         "the first clip's own check box unticked: the run converts the second clip alone, "
         "the first keeps no state and no file",
         [] {
             CDlgConvertBatch* batch = OpenBatchOfTwo();
             ASSERT_NE(batch, nullptr);
             const QString folder = NewFolder(QStringLiteral("batch_checkbox"));
             BatchInto(batch, folder);
             readback::ClickCheckBoxOf(batch->List(), batch->Model()->index(0, 0));
             EXPECT_TRUE(WaitForScreen("Batch_RowCheckBox_unticked", [&](const QImage& screen) {
                 return !batch->IsChecked(0) && Painted(screen, batch->List());
             })) << "the click did not untick the first clip";
             EXPECT_TRUE(batch->IsChecked(1)) << "the click unticked the second clip";
             RunBatch(batch);
             const std::vector<QStringList> byClip = FilesByClip(batch, folder);
             EXPECT_TRUE(byClip.at(0).isEmpty())
                 << "the unticked clip was converted: " << byClip.at(0).join(' ').toStdString();
             ExpectClipConverted(batch, folder, byClip.at(1), 1);
             EXPECT_EQ(AviFiles(folder).size(), byClip.at(0).size() + byClip.at(1).size());
             EXPECT_EQ(StateShown(batch, 0).toStdString(), std::string());
             EXPECT_EQ(StateShown(batch, 1).toStdString(),
                       CDlgConvertBatch::StateText(CDlgConvertBatch::kConverted).toStdString());
             EmptyBatch(batch);
         }});
    for (const StopCase& c :
         {StopCase{"Batch_Stop",
                   "Stop while the first clip converts: it is finished whole, the second clip "
                   "is not converted and says so",
                   false, 0, false},
          StopCase{"Batch_CloseWhileRunning_Cancel",
                   "the close button while the batch runs asks first; Cancel keeps the list "
                   "and both clips are converted",
                   true, IDCANCEL, true},
          StopCase{"Batch_CloseWhileRunning_Ok",
                   "the close button while the batch runs asks first; OK closes the list and "
                   "stops the run after the first clip",
                   true, IDOK, false}}) {
        rows->push_back(
            {c.row, c.effect, [c] {
                 CDlgConvertBatch* batch = OpenBatchOfTwo();
                 ASSERT_NE(batch, nullptr);
                 const QString folder = NewFolder(QString::fromLatin1(c.row));
                 BatchInto(batch, folder);
                 const size_t boxes = g_rig->boxes.size();
                 if (c.byClose)
                     g_rig->answers = {c.answer};
                 Click(batch->StartButton());
                 EXPECT_TRUE(batch->IsRunning()) << "the batch did not start";
                 if (c.byClose)
                     Click(batch->GetTitle()->GetCloseButton());
                 else
                     Click(batch->StartButton());
                 // The run ends with its box: after the close question, if any.
                 const size_t ending = boxes + (c.byClose ? 1 : 0);
                 EXPECT_TRUE(Wait([&] {
                     return g_rig->boxes.size() > ending && !batch->IsRunning();
                 })) << "the batch did not end";
                 if (c.byClose) {
                     EXPECT_EQ(g_rig->boxes.at(boxes).toStdString(), Text(11084).toStdString());
                     EXPECT_EQ(Viewable(batch), c.answer == IDCANCEL)
                         << "the list is not where the answer leaves it";
                 }
                 const std::vector<QStringList> byClip = FilesByClip(batch, folder);
                 ExpectClipConverted(batch, folder, byClip.at(0), 0);
                 if (c.secondClip) {
                     ExpectClipConverted(batch, folder, byClip.at(1), 1);
                 } else {
                     EXPECT_TRUE(byClip.at(1).isEmpty())
                         << "the second clip was converted after the stop";
                 }
                 EXPECT_EQ(AviFiles(folder).size(), byClip.at(0).size() + byClip.at(1).size());
                 EXPECT_EQ(StateShown(batch, 0).toStdString(),
                           CDlgConvertBatch::StateText(CDlgConvertBatch::kConverted).toStdString());
                 EXPECT_EQ(StateShown(batch, 1).toStdString(),
                           CDlgConvertBatch::StateText(c.secondClip ? CDlgConvertBatch::kConverted
                                                                    : CDlgConvertBatch::kLeftOver)
                               .toStdString());
                 if (!c.secondClip) {
                     EXPECT_NE(
                         StateShown(batch, 1).toStdString(),
                         CDlgConvertBatch::StateText(CDlgConvertBatch::kConverted).toStdString())
                         << "a clip the run left says it was converted";
                 }
                 if (Viewable(batch)) {
                     EXPECT_TRUE(WaitForScreen(
                         QString::fromLatin1(c.row) + "_ended",
                         [&](const QImage& screen) { return Painted(screen, batch); }));
                 }
                 EmptyBatchAgain();
             }});
    }
}

}  // namespace

// A clip of about two seconds marked on the packet-container recording, converted by the
// batch: every channel's file holds its main stream, the channel's own pictures in order.
void ContainerRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Batch_PacketContainer_MainStream",
         "a clip of a packet-container recording converts every channel at its main stream's "
         "size, 352x288, each file holding its own channel's pictures in order",
         [] {
             OnContainer on;
             ASSERT_FALSE(ContainerTree().empty());
             if (::testing::Test::HasFatalFailure())
                 return;
             const FileGroupCopy held = HeldRecording();
             ASSERT_EQ(held.group.count, 4);
             // The clip lies early in the recording: play goes back near its start first.
             CStaticProgress* progress = Video()->GetCtrlBar()->GetProgress();
             ScreenClick(progress, QPoint(progress->width() / 20, progress->height() / 2));
             EXPECT_TRUE(Wait([] { return Video()->GetPlayer().GetPlayTime() < 5000; }));
             Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
             ASSERT_TRUE(Wait([] { return !Video()->GetPlayer().IsPaused(); }));
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
             EXPECT_TRUE(Wait([] { return Video()->GetClipStart() >= 0; }));
             const int start = Video()->GetPlayer().GetPlayTime();
             EXPECT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() > start + 2000; }));
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
             ASSERT_TRUE(Wait([] { return Video()->GetCtrlBar()->GetClipMarks().size() == 1u; }));
             CDlgConvertBatch* batch = OpenedBy<CDlgConvertBatch>(Bar(CDlgCtrlBar::IDC_BTN_AVI));
             ASSERT_NE(batch, nullptr);
             const QString folder = NewFolder(QStringLiteral("batch_container"));
             BatchInto(batch, folder);
             RunBatch(batch);
             EXPECT_TRUE(
                 WaitForScreen("Batch_PacketContainer_MainStream_done",
                               [&](const QImage& screen) { return Painted(screen, batch); }));
             const ConvertBatchEntry& clip = batch->Entry(0);
             const QStringList files = AviFiles(folder);
             EXPECT_EQ(files.size(), held.group.count) << files.join(' ').toStdString();
             const QString base = BaseName(PathOf(held.group, 0));
             for (int slot = 0; slot < held.group.count; ++slot) {
                 const int channel = held.group.channels[slot];
                 const QString path =
                     QDir(folder).filePath(base + QStringLiteral("_CH%1.avi").arg(channel + 1));
                 ExpectMainSize(path, 1);
                 // A copy starts at the key frame before the clip's start, one a second.
                 const int first = FirstFrames({path}).front();
                 EXPECT_GE(first, (clip.startSecond - 1) * kFps) << path.toStdString();
                 EXPECT_LE(first, clip.startSecond * kFps) << path.toStdString();
                 ExpectChannelPictures(path, channel, first, -1);
             }
             EmptyBatch(batch);
         }});
}

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    BatchRows(&rows);
    ContainerRows(&rows);
    return rows;
}
