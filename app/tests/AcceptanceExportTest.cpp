// The operator's acceptance table of conversion and export: the conversion dialog's options,
// the GPS export dialog, and the close questions asked while a conversion runs (see
// AcceptanceTable.h for how a table runs; the batch list has a table of its own). Every row
// reads the files the program wrote: how many, which channel each holds and how long it plays,
// the pictures of each channel and tile, and the fixes, times and speeds of the GPS exports
// against the recording's own blocks.
//
// The rows that stop a job on its way take their recording from a slow memory card (a tree of
// its own whose reads wait; see readback/SlowCard.h), so that the job still runs when the
// operator stops it; what the desktop is asked to open is read from its opener.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AcceptanceTable.h"
#include "AppMessageBox.h"
#include "ConvertedPictures.h"
#include "CxButton.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgCtrlBar.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "ExportDialogSteps.h"
#include "ExportedFixes.h"
#include "GPSExport.h"
#include "GpsExportJob.h"
#include "RecordingBlocks.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "ShellFunctions.h"
#include "SlowCard.h"
#include "TressloDlg.h"
#include "WndPopoTitle.h"

using namespace acceptance;
using namespace exportsteps;
using testsupport::ScreenDoubleClick;

namespace {

// ---- the conversion dialog ----------------------------------------------------------------

// The tiles of a file that holds `channels` tiled: each tile shows its channel's picture (the
// first channel at the top left, then along the rows), the tiles without a channel are black,
// and the tiles show the same moment (frame numbers at most two apart: a reader may run ahead
// of the others by up to 200 ms).
void ExpectTiles(const QString& path, const std::vector<int>& channels, int columns, int rows) {
    // Any failure below is labelled with the file's path, so a row that checks several tiled files
    // shows which one failed.
    SCOPED_TRACE(path.toStdString());
    // A picture a second of the 25 a second the tiled file plays.
    const readback::ConvertedPictures pictures = readback::DecodePictures(path, 25);
    // The file is read one picture per second of its 25 a second, so the 20 s recording should
    // give about 20 pictures. At least kRecordingSeconds - 2 are required, so the first and last
    // second may be lost. This also makes front() below valid.
    ASSERT_GE(pictures.frames.size(), size_t(kRecordingSeconds - 2))
        << pictures.error.toStdString();
    // Every picture has the size of the first one. The tiling must split it evenly: for example
    // 704 x 576 in 2 x 2 gives 352 x 288 tiles.
    const QSize size = pictures.frames.front().size();
    ASSERT_EQ(size.width() % columns, 0);
    ASSERT_EQ(size.height() % rows, 0);
    // The width and height of one tile. Tile n starts at column n % columns and row n / columns.
    const int w = size.width() / columns;
    const int h = size.height() / rows;
    // Per tile, the pictures in which it does not show its channel (or is not black).
    std::vector<int> wrong(size_t(columns * rows), 0);
    // apart counts the pictures whose tiles are more than two frame numbers apart. advanced counts
    // the pictures whose lowest frame number is above the previous picture's.
    int apart = 0;
    // Starts at -1, so the first picture always counts as advanced.
    int last = -1;
    int advanced = 0;
    for (const QImage& frame : pictures.frames) {
        std::vector<int> numbers;
        // Tiles are numbered along the rows. With 2 columns, tile 2 is the left tile of the second
        // row, at (0, h).
        for (int tile = 0; tile < columns * rows; ++tile) {
            const QRect area((tile % columns) * w, (tile / columns) * h, w, h);
            // A tile past the last channel must stay dark. A mean grey of 24 or more counts it as
            // wrong in this picture.
            if (tile >= int(channels.size())) {
                // The comparison gives 0 or 1, which is added to the tile's count.
                wrong[size_t(tile)] += readback::MeanGrey(frame, area) >= 24;
                continue;
            }
            const readback::PictureMarks marks = readback::MarksIn(frame, area);
            // A tile counts as wrong when the tag it carries is not the channel placed in it. Only
            // channel tiles give a frame number to the moment check.
            wrong[size_t(tile)] += marks.tag != channels[size_t(tile)];
            numbers.push_back(marks.frame);
        }
        // Callers always pass at least one channel, so numbers holds at least one frame number to
        // take the minimum and maximum of.
        const auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
        // Readers may drift by up to 200 ms, which is two frames at the picture rate. A spread of
        // 3 or more means the tiles show different moments.
        apart += *high - *low > 2;
        // The lowest frame number must move on from one picture to the next. Two stalls are
        // tolerated, which matches the check below.
        advanced += *low > last;
        last = *low;
    }
    for (size_t tile = 0; tile < wrong.size(); ++tile) {
        // Tiles are reported counting from 1, and channels counting from 1 (channels[tile] + 1).
        // This matches what the operator sees.
        EXPECT_EQ(wrong[tile], 0) << "tile " << tile + 1 << " does not show "
                                  << (tile < channels.size()
                                          ? "channel " + std::to_string(channels[tile] + 1)
                                          : std::string("black"))
                                  << " in " << wrong[tile] << " of " << pictures.frames.size()
                                  << " pictures";
    }
    EXPECT_EQ(apart, 0) << "pictures whose tiles show different moments";
    // If the pictures moved on at each step, advanced equals the picture count; two pictures may
    // fail to move on.
    EXPECT_GE(advanced, int(pictures.frames.size()) - 2) << "the tiled pictures do not move on";
}

// Which naming entry, and what the name must look like.
struct NamingCase {
    // The row's name, used in the table and as the folder and screenshot name.
    const char* row;
    int entry;  // language number of the naming box's entry
    // True when the name must be plate, time of conversion and channel; false when it must be the
    // source file's name with the channel appended.
    bool plate;
};

// Adds the conversion dialog's rows. Each row opens the dialog, writes into a new folder and
// closes the dialog by its title bar.
void ConvertRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Convert_Browse",
         "the folder chosen with Browse is shown and the conversion writes its files there", [] {
             // OpenConvert returns null when the dialog did not appear, so each row asserts on it
             // first.
             CDlgConvert* convert = OpenConvert();
             ASSERT_NE(convert, nullptr);
             const QString folder = NewFolder(QStringLiteral("convert_browse"));
             BrowseTo(convert, folder, QStringLiteral("acceptance/Convert_Browse_dialog"));
             // The folder field shows the folder that Browse chose. It is compared as a QDir, so a
             // trailing separator or a different spelling of the same path still matches.
             auto* field =
                 qobject_cast<QLineEdit*>(convert->Control(CDlgExportBase::IDC_EDIT_FOLDER));
             ASSERT_NE(field, nullptr);
             EXPECT_TRUE(WaitForScreen("Convert_Browse_chosen", [&](const QImage& screen) {
                 return QDir(field->text()) == QDir(folder) && Painted(screen, convert);
             }));
             // Only the first channel is ticked, so exactly one file is expected in the folder.
             CheckOnly(convert->List(), {0});
             // RunToEnd is given the dialog's running test so it can wait until the run is over.
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             ExpectWholeFiles(folder, 1, kRecordingSeconds);
             CloseByTitle(convert);
         }});
    rows->push_back(
        {"Convert_ChannelBoxes",
         "with the boxes of channels 2 and 5 alone ticked, two files are written, each holding "
         "its own channel's pictures alone, every one of the recording in order",
         [] {
             CDlgConvert* convert = OpenConvert();
             ASSERT_NE(convert, nullptr);
             const QString folder = NewFolder(QStringLiteral("convert_channels"));
             BrowseTo(convert, folder);
             // List rows 1 and 4 are channels 2 and 5. SetAllInOne(false) makes the run write one
             // file per ticked channel.
             CheckOnly(convert->List(), {1, 4});
             SetAllInOne(convert, false);
             EXPECT_TRUE(WaitForScreen("Convert_ChannelBoxes_ticked", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
             // The names are built from each channel's own source file, with the channel number
             // counted from 1: for example source base name plus "_CH2.avi".
             const FileGroupCopy held = HeldRecording();
             const QString second = BaseName(PathOf(held.group, 1)) + "_CH2.avi";
             const QString fifth = BaseName(PathOf(held.group, 4)) + "_CH5.avi";
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             QStringList wanted{second, fifth};
             wanted.sort();
             // AviFiles is compared with the sorted wanted names, so the two lists must match in
             // order as well as content.
             EXPECT_EQ(AviFiles(folder).join(' ').toStdString(), wanted.join(' ').toStdString());
             // Each file must hold every frame from 0 to kRecordingSeconds * kFps of its own
             // channel only.
             ExpectChannelPictures(QDir(folder).filePath(second), held.group.channels[1], 0,
                                   kRecordingSeconds * kFps);
             ExpectChannelPictures(QDir(folder).filePath(fifth), held.group.channels[4], 0,
                                   kRecordingSeconds * kFps);
             CloseByTitle(convert);
         }});
    rows->push_back(
        {"Convert_Times",
         "start and end typed 5 s and 12 s into the recording: the file plays those 7 s (from "
         "the key frame before)",
         [] {
             CDlgConvert* convert = OpenConvert();
             ASSERT_NE(convert, nullptr);
             const QString folder = NewFolder(QStringLiteral("convert_times"));
             BrowseTo(convert, folder);
             // A single channel (list row 2) is converted, so one file holds the typed span.
             CheckOnly(convert->List(), {2});
             // Times are typed relative to FileStart, so the row works whatever clock time the
             // recording carries.
             TypeTime(convert->StartPicker(), convert->FileStart().addSecs(5));
             TypeTime(convert->EndPicker(), convert->FileStart().addSecs(12));
             EXPECT_TRUE(WaitForScreen("Convert_Times_typed", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             // A copy starts at the key frame before the start (one a second): up to 2 s more.
             const QStringList files = AviFiles(folder);
             ASSERT_EQ(files.size(), 1);
             const readback::AviFacts facts =
                 readback::ReadAviHeader(QDir(folder).filePath(files.front()));
             // The span asked for is 7 s. The lower bound 6.8 allows a little rounding. The upper
             // bound 9.5 allows the up to 2 s before a key frame plus some slack.
             EXPECT_GE(facts.seconds, 6.8);
             EXPECT_LE(facts.seconds, 9.5);
             // The first picture's frame number tells where the copy began. At kFps frames a
             // second, a start at the key frame before 5 s lies between 3 and 5 seconds' worth of
             // frames.
             const int first = FirstFrames({QDir(folder).filePath(files.front())}).front();
             EXPECT_GE(first, 3 * kFps) << "the file starts before the key frame before 5 s";
             EXPECT_LE(first, 5 * kFps) << "the file starts after 5 s";
             CloseByTitle(convert);
         }});
    rows->push_back(
        {"Convert_AllInOne",
         "with all in one ticked, channels 1, 4 and 7 make one file whose tiles show each its "
         "channel at the same moment, the fourth tile black",
         [] {
             CDlgConvert* convert = OpenConvert();
             ASSERT_NE(convert, nullptr);
             const QString folder = NewFolder(QStringLiteral("convert_allinone"));
             BrowseTo(convert, folder);
             // List rows 0, 3 and 6 are channels 1, 4 and 7. Three channels fill three of a 2 x 2
             // grid's four tiles.
             CheckOnly(convert->List(), {0, 3, 6});
             SetAllInOne(convert, true);
             EXPECT_TRUE(WaitForScreen("Convert_AllInOne_ticked", [&](const QImage& screen) {
                 // The screenshot is taken only once the box is seen ticked, so it shows the state
                 // the row describes.
                 return Painted(screen, convert) && convert->AllInOneBox()->isChecked();
             }));
             const FileGroupCopy held = HeldRecording();
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             ExpectWholeFiles(folder, 1, kRecordingSeconds);
             const QStringList files = AviFiles(folder);
             // ExpectWholeFiles has already reported a missing file. The tile check is skipped
             // then, rather than reading a file that does not exist.
             if (!files.isEmpty()) {
                 ExpectTiles(
                     QDir(folder).filePath(files.front()),
                     {held.group.channels[0], held.group.channels[3], held.group.channels[6]}, 2,
                     2);
             }
             // The box is left as the next rows expect it.
             SetAllInOne(convert, false);
             CloseByTitle(convert);
         }});
    // One row per naming entry. Each is named after its case and built by the same body, which is
    // captured by value.
    for (const NamingCase& c : {NamingCase{"Convert_FileName_PlateTimeChannel", 10105, true},
                                NamingCase{"Convert_FileName_SourceFile", 10104, false}}) {
        rows->push_back(
            {c.row,
             std::string("the file-name box on \"") + Text(c.entry).toStdString() +
                 "\": channel 6's file is named so",
             [c] {
                 CDlgConvert* convert = OpenConvert();
                 ASSERT_NE(convert, nullptr);
                 const QString folder = NewFolder(QString::fromLatin1(c.row));
                 BrowseTo(convert, folder);
                 // List row 5 is channel 6, whose name ends in "_06" or "_CH6".
                 CheckOnly(convert->List(), {5});
                 SetAllInOne(convert, false);
                 // The entry is chosen by its shown text, so the row follows the language the
                 // program runs in.
                 ChooseEntry(convert->NamingCombo(), Text(c.entry));
                 EXPECT_TRUE(WaitForScreen(QString::fromLatin1(c.row) + "_chosen",
                                           [&](const QImage& screen) {
                                               return Painted(screen, convert->NamingCombo());
                                           }));
                 const FileGroupCopy held = HeldRecording();
                 // The conversion's time must fall between these two moments. Each is widened by a
                 // second because the name holds whole seconds.
                 const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
                 RunToEnd(convert, [&] { return convert->IsConverting(); });
                 const QDateTime after = QDateTime::currentDateTime().addSecs(1);
                 const QStringList files = AviFiles(folder);
                 ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
                 if (c.plate) {
                     // The plate comes from the channel's terminal information, read from the
                     // recording file itself.
                     const TerminalInfo terminal = readback::ReadTerminal(
                         "cedar", PathOf(held.group, 5), held.group.channels[5]);
                     // text3 is a fixed-size char array. qstrnlen stops at its size, so a plate
                     // that fills the whole array without a terminating zero is still read.
                     const QString plate = QString::fromLatin1(
                         terminal.text3, int(qstrnlen(terminal.text3, sizeof terminal.text3)));
                     ASSERT_FALSE(plate.isEmpty()) << "the recording carries no plate";
                     // The plate is escaped so that any of its characters that are special in a
                     // regular expression match themselves. The channel is written as two digits.
                     const QRegularExpression name(QStringLiteral("^%1_(\\d{8}_\\d{6})_06\\.avi$")
                                                       .arg(QRegularExpression::escape(plate)));
                     const QRegularExpressionMatch match = name.match(files.front());
                     ASSERT_TRUE(match.hasMatch()) << files.front().toStdString();
                     const QDateTime at = QDateTime::fromString(match.captured(1),
                                                                QStringLiteral("yyyyMMdd_HHmmss"));
                     // before has its milliseconds dropped to match the name's whole seconds. For
                     // example, a run started at 10:00:00.700 gives before = 09:59:59.000, and a
                     // name time of 10:00:00 passes.
                     EXPECT_TRUE(at >= before.addMSecs(-before.time().msec()) && at <= after)
                         << "the name's time " << match.captured(1).toStdString()
                         << " is not the time of the conversion";
                 } else {
                     // With the source-file entry, the name is the channel's source base name plus
                     // "_CH6.avi".
                     EXPECT_EQ(files.front().toStdString(),
                               (BaseName(PathOf(held.group, 5)) + "_CH6.avi").toStdString());
                 }
                 // Whatever the naming, the file must still hold all of channel 6's pictures.
                 ExpectChannelPictures(QDir(folder).filePath(files.front()), held.group.channels[5],
                                       0, kRecordingSeconds * kFps);
                 // The box is left on the source file's name for the next rows.
                 ChooseEntry(convert->NamingCombo(), Text(10104));
                 CloseByTitle(convert);
             }});
    }
    rows->push_back(
        {"Convert_ListDoubleClick",
         "a double click on a channel's row asks the desktop to show that channel's file", [] {
             CDlgConvert* convert = OpenConvert();
             ASSERT_NE(convert, nullptr);
             // The number of requests the desktop opener already holds. WaitForRequest waits for
             // one past this count, so earlier rows' requests are not mistaken for this one.
             const int before = int(Opener().Asked().size());
             QTreeWidget* list = convert->List();
             // List row 3 is the fourth channel. Its last column holds the channel file's path.
             QTreeWidgetItem* item = list->topLevelItem(3);
             ASSERT_NE(item, nullptr);
             const QString file = item->text(list->columnCount() - 1);
             const QRect rect = list->visualItemRect(item);
             // The double click lands in the middle of column 1 of the item's row, in viewport
             // coordinates.
             ScreenDoubleClick(list->viewport(), QPoint(list->header()->sectionViewportPosition(1) +
                                                            list->columnWidth(1) / 2,
                                                        rect.center().y()));
             const QString asked = Opener().WaitForRequest(before, 20000);
             ASSERT_FALSE(asked.isEmpty()) << "the desktop was asked to open nothing";
             // The file is shown where it lies: its folder is opened.
             EXPECT_EQ(asked.toStdString(), QFileInfo(file).absolutePath().toStdString());
             CloseByTitle(convert);
         }});
    rows->push_back(
        {"Convert_Stop",
         "Stop while a channel of the slow card converts: the file is kept under its partial "
         "name and holds the channel's pictures up to the stop, the dialog says it was stopped, "
         "and no file takes the whole name",
         [] {
             // OnCard sets up the slow card's recording. An assertion failing inside it returns
             // only from its own setup, so the row checks for a fatal failure and ends itself.
             OnCard card;
             if (::testing::Test::HasFatalFailure())
                 return;
             // The dialog is opened on the recording held by OnCard, not on the start tree's
             // recording.
             CDlgConvert* convert = OpenConvertOnHeld();
             ASSERT_NE(convert, nullptr);
             const QString folder = NewFolder(QStringLiteral("convert_stop"));
             BrowseTo(convert, folder);
             CheckOnly(convert->List(), {1});
             SetAllInOne(convert, false);
             const FileGroupCopy held = HeldRecording();
             // The whole name is the one a finished run would write. The partial name is what a
             // stopped run keeps, "-partial" before the ending.
             const QString whole =
                 QDir(folder).filePath(BaseName(PathOf(held.group, 1)) + "_CH2.avi");
             const QString partial =
                 QDir(folder).filePath(BaseName(PathOf(held.group, 1)) + "_CH2-partial.avi");
             // The count of message boxes before the run, so that any boxes the stop raises can be
             // told apart.
             const size_t boxes = g_rig->boxes.size();
             {
                 // The slow card is limited to this block, so reads wait for kSlowReadMs only
                 // during the run and its stop.
                 readback::SlowCard slow(QString::fromStdString(CardTree()), kSlowReadMs);
                 Click(convert->StartButton());
                 // Pictures reach the file, and more wait on the card.
                 ASSERT_TRUE(Wait([&] { return QFileInfo(partial).size() > 64 * 1024; }))
                     << "the conversion wrote nothing";
                 // A second click on the start button while the run goes on is the Stop this row
                 // is about.
                 Click(convert->StartButton());
                 EXPECT_TRUE(Wait([&] { return !convert->IsConverting(); }));
             }
             QLabel* note =
                 qobject_cast<QLabel*>(convert->Control(CDlgExportBase::IDC_STATIC_LAST_NOTE));
             ASSERT_NE(note, nullptr);
             // Only the part of the stopped text before its first "%s" placeholder is looked for,
             // since the rest depends on the file.
             const QString said =
                 Text(CDlgConvert::kTextStoppedHolds).section(QLatin1String("%s"), 0, 0);
             EXPECT_TRUE(WaitForScreen("Convert_Stop_said",
                                       [&](const QImage& screen) {
                                           return note->text().contains(said.trimmed()) &&
                                                  Painted(screen, note);
                                       }))
                 << "the dialog does not say the file was stopped: " << note->text().toStdString();
             // Waits quietly, so that a box raised late by the stop would be counted.
             QTest::qWait(kQuietMs);
             EXPECT_EQ(BoxesSince(boxes), std::vector<std::string>{}) << "a stop is no news";
             EXPECT_EQ(AviFiles(folder).join(' ').toStdString(),
                       QFileInfo(partial).fileName().toStdString());
             EXPECT_FALSE(QFileInfo::exists(whole));
             const readback::AviFacts facts = readback::ReadAviHeader(partial);
             EXPECT_TRUE(facts.valid) << "the stopped file is no AVI file";
             EXPECT_GT(facts.frames, 0u);
             // Fewer frames than the card's kCardSeconds * kFps shows the run stopped before its
             // end. More than zero shows the stop kept what was written.
             EXPECT_LT(facts.frames, uint32_t(kCardSeconds * kFps)) << "the stopped file is whole";
             // The frames up to the stop must still be channel 2's pictures, in order from frame
             // 0.
             ExpectChannelPictures(partial, held.group.channels[1], 0, int(facts.frames));
             CloseByTitle(convert);
         }});
}

// ---- the close questions while a conversion runs ------------------------------------------

// The recording's nine channels are tiled into one re-encoded file in `folder` (the longest
// conversion of a recording); it is started, and then `close` is clicked while it runs. The
// queued answers answer the questions; true once the first question came.
bool CloseWhileConverting(const QString& folder, QWidget* (*close)(CDlgConvert*),
                          std::deque<int> answers) {
    // Returns false at once if the dialog did not open; callers assert on the result.
    CDlgConvert* convert = OpenConvert();
    if (!convert)
        return false;
    BrowseTo(convert, folder);
    // All nine list rows are ticked and tiled into one re-encoded file, so the run lasts long
    // enough to be interrupted.
    CheckOnly(convert->List(), {0, 1, 2, 3, 4, 5, 6, 7, 8});
    // Clicking toggles the box, so it is clicked only when unticked.
    if (!convert->AllInOneBox()->isChecked())
        Click(convert->AllInOneBox());
    const size_t boxes = g_rig->boxes.size();
    // The answers are queued before the start, so each question raised by the close finds its
    // answer waiting, in order.
    g_rig->answers = std::move(answers);
    Click(convert->StartButton());
    // The close button is clicked at once after the start, while the run has only begun.
    Click(close(convert));
    // True if at least one new message box came within 20 s.
    return Wait([&] { return g_rig->boxes.size() > boxes; }, 20000);
}

// The program's own close button, not the dialog's; it takes no dialog.
QWidget* ProgramCloseButton(CDlgConvert*) {
    return Top(CDlgTop::IDC_BTN_CLOSE);
}

QWidget* DialogCloseButton(CDlgConvert* convert) {
    return convert->GetTitle()->GetCloseButton();
}

// The conversion of the close rows went on to its end: "Finished." and its file, whole. The
// all-in-one box is left unticked for the next rows.
void ExpectConversionWentOn(const QString& folder, size_t from, size_t questions) {
    // The box after the questions is the one the conversion shows when it ends. Waiting for it
    // proves the run went on.
    EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > from + questions; }))
        << "the conversion did not end";
    std::vector<std::string> wanted;
    // The questions' texts are copied as they came, so this helper checks only their count and the
    // ending text; callers check the question texts. A missing box becomes an empty string, so the
    // comparison below fails.
    for (size_t i = 0; i < questions; ++i)
        wanted.push_back(g_rig->boxes.size() > from + i ? g_rig->boxes[from + i].toStdString()
                                                        : std::string());
    // The text numbered 11082 is expected as the last box of a finished run.
    wanted.push_back(Text(11082).toStdString());
    EXPECT_EQ(BoxesSince(from), wanted);
    ExpectWholeFiles(folder, 1, kRecordingSeconds);
    // The conversion dialog must still be shown after the questions were answered with Cancel.
    CDlgConvert* convert = ShownWindow<CDlgConvert>();
    ASSERT_NE(convert, nullptr) << "the conversion dialog closed";
    // CloseWhileConverting ticked the all-in-one box, so one click unticks it again.
    Click(convert->AllInOneBox());
    CloseByTitle(convert);
}

// Adds the rows that answer close questions while a conversion runs. All but the last keep the
// program alive.
void CloseRows(std::vector<Row>* rows) {
    rows->push_back(
        {"CloseDuringConversion_Cancel",
         "the program's close button asks about the running conversion; Cancel: no second "
         "question, the program and the conversion go on and the file is written whole",
         [] {
             const QString folder = NewFolder(QStringLiteral("close_cancel"));
             const size_t boxes = g_rig->boxes.size();
             // One Cancel is queued, so only the first question is answered and any second one
             // would find no answer.
             ASSERT_TRUE(CloseWhileConverting(folder, ProgramCloseButton, {IDCANCEL}));
             // The first box is the program-close question, numbered 11083.
             EXPECT_EQ(g_rig->boxes.at(boxes).toStdString(), Text(11083).toStdString());
             EXPECT_TRUE(Viewable(Main())) << "the program's window is gone";
             ExpectConversionWentOn(folder, boxes, 1);
             // Checked again after the run ends, so a late close after the Cancel is also caught.
             EXPECT_TRUE(Viewable(Main())) << "the program's window is gone";
         }});
    rows->push_back(
        {"CloseDuringConversion_OkThenCancel",
         "OK to the conversion question, Cancel to the close question: the program and the "
         "conversion go on",
         [] {
             const QString folder = NewFolder(QStringLiteral("close_ok_cancel"));
             const size_t boxes = g_rig->boxes.size();
             // OK answers the conversion question and Cancel answers the close question that
             // follows it.
             ASSERT_TRUE(CloseWhileConverting(folder, ProgramCloseButton, {IDOK, IDCANCEL}));
             // Waits for the second box, the close question, before its text is read.
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes + 1; }, 20000));
             EXPECT_EQ(g_rig->boxes.at(boxes).toStdString(), Text(11083).toStdString());
             // The text is compared only if the second box came, so a missing box is reported
             // once, by the wait above.
             if (g_rig->boxes.size() > boxes + 1) {
                 EXPECT_EQ(g_rig->boxes.at(boxes + 1).toStdString(), Text(11113).toStdString());
             }
             EXPECT_TRUE(Viewable(Main())) << "the program's window is gone";
             // Two questions come before the conversion's ending box.
             ExpectConversionWentOn(folder, boxes, 2);
         }});
    rows->push_back(
        {"Convert_CloseQuestion_Cancel",
         "the dialog's close button while converting asks first; Cancel keeps the dialog and "
         "the run ends whole",
         [] {
             const QString folder = NewFolder(QStringLiteral("convert_close_cancel"));
             const size_t boxes = g_rig->boxes.size();
             // The dialog's own close button asks the question numbered 11084, not the program's
             // 11083.
             ASSERT_TRUE(CloseWhileConverting(folder, DialogCloseButton, {IDCANCEL}));
             EXPECT_EQ(g_rig->boxes.at(boxes).toStdString(), Text(11084).toStdString());
             ExpectConversionWentOn(folder, boxes, 1);
         }});
    rows->push_back(
        {"Convert_CloseQuestion_Ok",
         "the dialog's close button while converting asks first; OK stops the run and closes "
         "the dialog: no whole file is written",
         [] {
             const QString folder = NewFolder(QStringLiteral("convert_close_ok"));
             const size_t boxes = g_rig->boxes.size();
             ASSERT_TRUE(CloseWhileConverting(folder, DialogCloseButton, {IDOK}));
             EXPECT_EQ(g_rig->boxes.at(boxes).toStdString(), Text(11084).toStdString());
             // OK must close the conversion dialog, so no conversion dialog is found.
             CDlgConvert* convert = ShownWindow<CDlgConvert>();
             EXPECT_EQ(convert, nullptr) << "the dialog stays";
             // Waits quietly, so that a run still writing after the close would show in the files
             // read below.
             QTest::qWait(kQuietMs);
             // Any file left must be a partial one or shorter than the recording by more than a
             // second. A whole file would mean the run went on to its end.
             for (const QString& name : AviFiles(folder)) {
                 const readback::AviFacts facts =
                     readback::ReadAviHeader(QDir(folder).filePath(name));
                 EXPECT_TRUE(name.contains(QStringLiteral("partial")) ||
                             facts.seconds < kRecordingSeconds - 1)
                     << name.toStdString() << " holds " << facts.seconds << " s";
             }
             // The all-in-one box is left unticked for the next rows.
             HoldRecording(kAnyRecording);
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
             // convert is assigned inside the wait, so it holds the reopened dialog once the wait
             // succeeds.
             ASSERT_TRUE(Wait([&] { return (convert = ShownWindow<CDlgConvert>()) != nullptr; }));
             if (convert->AllInOneBox()->isChecked())
                 Click(convert->AllInOneBox());
             CloseByTitle(convert);
         }});
}

// The last row of the table: the program ends.
void CloseEndRows(std::vector<Row>* rows) {
    // The program ends in this row, so it is pushed last in the table.
    rows->push_back(
        {"CloseDuringConversion_OkOk",
         "OK to both questions: the program ends and its window leaves the screen", [] {
             const QString folder = NewFolder(QStringLiteral("close_ok_ok"));
             const size_t boxes = g_rig->boxes.size();
             // The rig is flagged before the close, so that the program ending during this row is
             // marked as caused by the row.
             g_rig->closedByRow = true;
             ASSERT_TRUE(CloseWhileConverting(folder, ProgramCloseButton, {IDOK, IDOK}));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes + 1; }, 20000));
             EXPECT_EQ(g_rig->boxes.at(boxes).toStdString(), Text(11083).toStdString());
             if (g_rig->boxes.size() > boxes + 1) {
                 EXPECT_EQ(g_rig->boxes.at(boxes + 1).toStdString(), Text(11113).toStdString());
             }
             // Passes when the main window is gone or no longer viewable.
             EXPECT_TRUE(Wait([] { return !Main() || !Viewable(Main()); }))
                 << "the program's window stays";
         }});
}

// ---- a packet-container recording: each channel in a main and a sub-stream ---------------

void ContainerRows(std::vector<Row>* rows) {
    // Adds the packet-container row. Its recording keeps a main stream and a sub-stream for each
    // channel, and the conversion must use the main one.
    rows->push_back(
        {"Convert_PacketContainer_MainStream",
         "a packet-container recording converts its channels' main streams, one by one and "
         "tiled: the dialog lists 352 X 288 for them, and the files hold those pictures, each "
         "channel's own and every one in order",
         [] {
             // on keeps the container recording held for this row. An empty container tree means
             // there is no such recording, and the row fails at once.
             OnContainer on;
             ASSERT_FALSE(ContainerTree().empty());
             if (::testing::Test::HasFatalFailure())
                 return;
             CDlgConvert* convert = OpenConvertOnHeld();
             ASSERT_NE(convert, nullptr);
             // The container recording has four channels, so the list shows four rows.
             ASSERT_EQ(convert->List()->topLevelItemCount(), 4);
             const FileGroupCopy held = HeldRecording();
             // Every file of this recording is named from the first file's base name.
             const QString base = BaseName(PathOf(held.group, 0));

             // Channels 2 and 4 one by one.
             const QString single = NewFolder(QStringLiteral("convert_container_single"));
             BrowseTo(convert, single);
             CheckOnly(convert->List(), {1, 3});
             SetAllInOne(convert, false);
             // The list is checked after the run, so it must still show the main stream's size
             // then.
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             ExpectListsMainSize(convert,
                                 QStringLiteral("Convert_PacketContainer_MainStream_single"));
             QStringList wanted{base + "_CH2.avi", base + "_CH4.avi"};
             EXPECT_EQ(AviFiles(single).join(' ').toStdString(), wanted.join(' ').toStdString());
             for (int slot : {1, 3}) {
                 // The file name carries the channel from the group, plus 1, not the list row. For
                 // a slot holding channel 1 that gives "_CH2.avi".
                 const QString path = QDir(single).filePath(
                     base + QStringLiteral("_CH%1.avi").arg(held.group.channels[slot] + 1));
                 ExpectMainSize(path, 1);
                 ExpectChannelPictures(path, held.group.channels[slot], 0,
                                       kRecordingSeconds * kFps);
             }

             // Channels 1 and 3 tiled into one file.
             const QString tiled = NewFolder(QStringLiteral("convert_container_tiled"));
             BrowseTo(convert, tiled);
             CheckOnly(convert->List(), {0, 2});
             SetAllInOne(convert, true);
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             ExpectListsMainSize(convert,
                                 QStringLiteral("Convert_PacketContainer_MainStream_tiled"));
             const QStringList files = AviFiles(tiled);
             ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
             const QString path = QDir(tiled).filePath(files.front());
             // The tiled file is checked with 2 where each single file was checked with 1.
             ExpectMainSize(path, 2);
             // Two channels tiled two across and one down: each tile must show its channel, and no
             // tile is left black.
             ExpectTiles(path, {held.group.channels[0], held.group.channels[2]}, 2, 1);
             // The box is left as the next rows expect it.
             SetAllInOne(convert, false);
             CloseByTitle(convert);
         }});
}

// ---- the span the dialogs give -------------------------------------------------------------

struct SpanCase {
    // The row's name. It also prefixes the screenshots of the bar and of each dialog.
    const char* row;
    const char* effect;
    bool container;  // the packet-container recording, else the start tree's ".grec" one
};

// Adds rows checking that the control bar, the conversion dialog and the GPS export dialog all
// give the same 20 s span.
void SpanRows(std::vector<Row>* rows) {
    for (const SpanCase& c :
         {SpanCase{"Dialogs_SpanAsTheBar_Grec",
                   "for a 20 s \".grec\" recording the convert and GPS export dialogs give the "
                   "span the control bar gives: start to start plus 20 s, in the list's line "
                   "and in their pickers",
                   false},
          SpanCase{"Dialogs_SpanAsTheBar_PacketContainer",
                   "for a 20 s packet-container recording the convert and GPS export dialogs "
                   "give the span the control bar gives: start to start plus 20 s, in the "
                   "list's line and in their pickers",
                   true}}) {
        rows->push_back(
            {c.row, c.effect, [c] {
                 // The container recording is held only while on lives, so the start tree's
                 // ".grec" row is left untouched by it.
                 std::unique_ptr<OnContainer> on;
                 if (c.container) {
                     ASSERT_FALSE(ContainerTree().empty());
                     on = std::make_unique<OnContainer>();
                 } else {
                     HoldRecording(kAnyRecording);
                 }
                 // Either way of holding a recording may assert; a fatal failure ends the row
                 // before the span is read.
                 if (::testing::Test::HasFatalFailure())
                     return;
                 // The recording's start as a SYSTEMTIME, taken as UTC and cut to whole seconds
                 // (milliseconds are dropped).
                 const SYSTEMTIME s = HeldRecording().group.start;
                 const QDateTime start(QDate(s.wYear, s.wMonth, s.wDay),
                                       QTime(s.wHour, s.wMinute, s.wSecond), Qt::UTC);
                 // The end expected everywhere is the start plus kRecordingSeconds.
                 const QDateTime end = start.addSecs(kRecordingSeconds);
                 const std::string row = c.row;
                 ASSERT_TRUE(BarShowsSpan(QString::fromStdString(row + "_bar"), start, end))
                     << "the bar does not give the recording's 20 s";
                 CDlgConvert* convert = OpenConvertOnHeld();
                 ASSERT_NE(convert, nullptr);
                 ExpectDialogSpan(convert, QString::fromStdString(row + "_convert"), start, end);
                 CloseByTitle(convert);
                 // The GPS export is opened by the control bar's GPS button, on the same held
                 // recording.
                 CGPSExport* exporter = OpenedBy<CGPSExport>(Bar(CDlgCtrlBar::IDC_BTN_GPS));
                 ASSERT_NE(exporter, nullptr);
                 ExpectDialogSpan(exporter, QString::fromStdString(row + "_gps"), start, end);
                 CloseByTitle(exporter);
             }});
    }
}

// ---- the GPS export -----------------------------------------------------------------------

// The GPS export of the recording held, opened with the control bar's button, its output
// going to `folder` chosen with Browse.
CGPSExport* OpenGpsExportOnHeld(const QString& folder) {
    // OpenedBy clicks the bar's GPS button and returns the dialog it opened, or null.
    CGPSExport* exporter = OpenedBy<CGPSExport>(Bar(CDlgCtrlBar::IDC_BTN_GPS));
    if (!exporter)
        return nullptr;
    BrowseTo(exporter, folder);
    return exporter;
}

// The GPS export of the start tree's recording, held paused.
CGPSExport* OpenGpsExport(const QString& folder) {
    // HoldRecording may assert. The fatal failure is checked so no dialog is opened without a
    // recording.
    HoldRecording(kAnyRecording);
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    return OpenGpsExportOnHeld(folder);
}

// The export has run to its end when IsExporting turns false.
void ExportAndWait(CGPSExport* exporter) {
    RunToEnd(exporter, [&] { return exporter->IsExporting(); });
}

// The information blocks of the recording held, read from its channel files.
std::vector<readback::RecordedBlock> HeldBlocks() {
    // One path and one channel number for each of the group's count files, in the same order.
    // ReadBlocks pairs them by position.
    const FileGroupCopy held = HeldRecording();
    std::vector<QString> paths;
    std::vector<int> channels;
    for (int i = 0; i < held.group.count; ++i) {
        paths.push_back(PathOf(held.group, i));
        channels.push_back(held.group.channels[i]);
    }
    QString error;
    const auto blocks = readback::ReadBlocks("cedar", paths, channels, &error);
    // EXPECT rather than ASSERT, because the function returns a value. An empty list then fails
    // again in ExpectHoldsBlocks.
    EXPECT_FALSE(blocks.empty()) << "the recording's blocks cannot be read: "
                                 << error.toStdString();
    return blocks;
}

// A span of the export in milliseconds from the recording's start, both ends included.
struct Span {
    // Milliseconds from the recording's start.
    int64_t from = 0;
    int64_t to = 0;
};
// The whole recording, as the pickers stand when the dialog opens on it.
constexpr Span kWhole{0, INT64_MAX / 1000};

// The file holds exactly the blocks of the span.
void ExpectHoldsBlocks(readback::ExportType type, const QString& path,
                       const std::vector<readback::RecordedBlock>& blocks, Span span) {
    // Within keeps the blocks from span.from to span.to, both included. The export must hold
    // exactly these.
    const std::vector<readback::RecordedBlock> wanted =
        readback::Within(blocks, span.from, span.to);
    // A span with no block would make an empty export look right, so it fails the check.
    ASSERT_FALSE(wanted.empty()) << "the span holds no block";
    const QStringList differences = readback::ExportDifferences(type, path, wanted);
    EXPECT_TRUE(differences.isEmpty()) << path.toStdString() << " differs from the recording:\n"
                                       << differences.join('\n').toStdString();
}

// The GPS text file of a stopped export holds the recording's first fixes up to the stop,
// each as the recording holds it, and fewer than the whole recording's.
void ExpectHoldsFirstFixes(const QString& path,
                           const std::vector<readback::RecordedBlock>& blocks) {
    // Only the blocks that carry a GPS fix count as the whole recording's fixes.
    const std::vector<readback::RecordedBlock> fixes = readback::WithGps(blocks);
    const int held = readback::ExportEntries(readback::ExportType::kGpsText, path);
    EXPECT_GT(held, 0) << path.toStdString() << " holds no fix";
    EXPECT_LT(held, int(fixes.size())) << path.toStdString() << " holds the whole recording";
    // The slice below is taken only when held lies within the fixes, so it never reaches past
    // their end. The two EXPECTs above report the other cases.
    if (held <= 0 || held > int(fixes.size()))
        return;
    // A stopped export must hold a prefix of the fixes, the first held ones in recording order.
    const std::vector<readback::RecordedBlock> first(fixes.begin(), fixes.begin() + held);
    const QStringList differences =
        readback::ExportDifferences(readback::ExportType::kGpsText, path, first);
    EXPECT_TRUE(differences.isEmpty()) << path.toStdString() << " differs from the recording:\n"
                                       << differences.join('\n').toStdString();
}

// The dialog shows the stopped export's file and says that it holds less than was asked.
void ExpectSaysStopped(CGPSExport* exporter, const QString& partial, const QString& shot) {
    // The last output's field must show the partial file, and the note beside it must carry the
    // stopped text.
    auto* field = qobject_cast<QLineEdit*>(exporter->Control(CDlgExportBase::IDC_EDIT_LAST));
    auto* note = qobject_cast<QLabel*>(exporter->Control(CDlgExportBase::IDC_STATIC_LAST_NOTE));
    ASSERT_TRUE(field && note);
    const QString said = Text(CGpsExportJob::kTextStoppedHolds);
    EXPECT_TRUE(WaitForScreen(shot,
                              [&](const QImage& screen) {
                                  // Both paths are cleaned before comparing, so separators or "."
                                  // parts written differently still match.
                                  return QDir::cleanPath(field->text()) ==
                                             QDir::cleanPath(partial) &&
                                         note->text().contains(said) && Painted(screen, field) &&
                                         Painted(screen, note);
                              }))
        << "the dialog shows \"" << field->text().toStdString() << "\" with \""
        << note->text().toStdString() << "\"";
}

// The export's slow run from the card: started, and `act` done once its bar moves (part of the
// recording was read; the rest waits on the card).
void WhileExportingFromCard(CGPSExport* exporter, const std::function<void()>& act) {
    // The slow card lasts until act has run, so the export is still reading when the operator
    // acts.
    readback::SlowCard slow(QString::fromStdString(CardTree()), kSlowReadMs);
    Click(exporter->StartButton());
    // A bar above zero shows that part of the recording has been read.
    ASSERT_TRUE(Wait([&] { return exporter->Progress()->value() > 0; }))
        << "the export's bar does not move";
    // An ASSERT here returns only from this helper. The caller's later checks then report what the
    // early end left.
    ASSERT_TRUE(exporter->IsExporting()) << "the export ended before the operator could act";
    act();
}

// What the desktop is asked to show by one of the dialogs' buttons or its list.
enum class Shows { kFolderButton, kLastOutputButton, kListRow };

struct ShowCase {
    const char* row;
    const char* effect;
    // True opens the GPS export dialog; false opens the conversion dialog.
    bool gps;  // the GPS export's dialog, else the conversion's
    Shows what;
};

// The row of a show case: the desktop is asked to open the chosen folder, the last output's
// folder (not the folder chosen since), or the row's file's folder.
void ShowRow(const ShowCase& c) {
    const QString row = QString::fromLatin1(c.row);
    // Two folders, so the last-output case can tell the output's folder from one chosen
    // afterwards.
    const QString first = NewFolder(row + "_first");
    const QString second = NewFolder(row + "_second");
    CDlgExportBase* dialog = nullptr;
    if (c.gps) {
        CGPSExport* exporter = OpenGpsExport(first);
        ASSERT_NE(exporter, nullptr);
        // The GPS text type is chosen, so one plain file is written.
        ChooseEntry(exporter->Combo(), QStringLiteral("TXT----GPS"));
        dialog = exporter;
    } else {
        CDlgConvert* convert = OpenConvert();
        ASSERT_NE(convert, nullptr);
        BrowseTo(convert, first);
        // One unticked-all-in-one channel, so the conversion writes exactly one file.
        CheckOnly(convert->List(), {0});
        SetAllInOne(convert, false);
        dialog = convert;
    }
    QString wanted;
    // Requests already made are counted, so that only this row's requests are compared.
    const int before = int(Opener().Asked().size());
    switch (c.what) {
        case Shows::kFolderButton:
            Click(dialog->Control(CDlgExportBase::IDC_BTN_OPEN_FOLDER));
            wanted = first;
            break;
        case Shows::kLastOutputButton: {
            // The run's end is tested by each dialog's own running flag, chosen by the case.
            RunToEnd(dialog, [&] {
                return c.gps ? static_cast<CGPSExport*>(dialog)->IsExporting()
                             : static_cast<CDlgConvert*>(dialog)->IsConverting();
            });
            // Exactly one output in the first folder shows the run wrote there before the folder
            // is changed.
            ASSERT_EQ(FilesIn(first).size(), 1) << FilesIn(first).join(' ').toStdString();
            // Browsing to the second folder after the run means the button must still show the
            // first, where the output lies.
            BrowseTo(dialog, second);
            Click(dialog->Control(CDlgExportBase::IDC_BTN_SHOW_LAST));
            wanted = first;
            break;
        }
        case Shows::kListRow: {
            QTreeWidget* list = dialog->List();
            // List row 4 is the fifth channel. Its file lies in the held recording's folder.
            QTreeWidgetItem* item = list->topLevelItem(4);
            ASSERT_NE(item, nullptr);
            const int path = list->columnCount() - 1;
            // The double click lands 40 px into the last column, the path column, on the item's
            // row.
            ScreenDoubleClick(list->viewport(),
                              QPoint(list->header()->sectionViewportPosition(path) + 40,
                                     list->visualItemRect(item).center().y()));
            wanted = QFileInfo(PathOf(HeldRecording().group, 4)).absolutePath();
            break;
        }
    }
    const QString asked = Opener().WaitForRequest(before, 20000);
    // The expected folder is cleaned, so it compares with the path the opener received.
    EXPECT_EQ(asked.toStdString(), QDir::cleanPath(wanted).toStdString())
        << "the desktop was asked to open the wrong place";
    QTest::qWait(kQuietMs);
    // A second request coming during the quiet wait would mean the click opened the desktop twice.
    EXPECT_EQ(Opener().Asked().size(), before + 1) << "the desktop was asked more than once";
    CloseByTitle(dialog);
}

// The types of the export, with the ending of the file each writes.
struct TypeCase {
    const char* row;
    const char* type;
    const char* ending;
    readback::ExportType kind;
};

// How the operator ends an export from the slow card, and what comes of it.
struct CardCase {
    const char* row;
    const char* effect;
    bool byClose;  // the dialog's close button, else its Stop button
    int answer;    // to the close question
};

// Adds the GPS export rows: one per type, the channel and time rows, the show rows and the
// slow-card rows.
void GpsExportRows(std::vector<Row>* rows) {
    for (const TypeCase& c :
         {TypeCase{"GpsExport_Type_Kml", "KML----GPS", ".kml", readback::ExportType::kKml},
          TypeCase{"GpsExport_Type_GpsText", "TXT----GPS", "_gps.txt",
                   readback::ExportType::kGpsText},
          TypeCase{"GpsExport_Type_SensorText", "TXT----SENSOR", "_sensor.txt",
                   readback::ExportType::kSensorText},
          TypeCase{"GpsExport_Type_Excel", "EXCEL----GPS,SENSOR", ".xlsx",
                   readback::ExportType::kWorkbook}}) {
        rows->push_back(
            {c.row,
             std::string("the chosen type writes one ") + c.ending +
                 " file into the folder chosen with Browse, named after the recording and "
                 "holding its blocks: every time, place, speed and sensor value",
             [c] {
                 const QString folder = NewFolder(QString::fromLatin1(c.row));
                 CGPSExport* exporter = OpenGpsExport(folder);
                 ASSERT_NE(exporter, nullptr);
                 // A type missing from the box is skipped. The dialog is closed first, so the next
                 // row does not find it open.
                 if (exporter->Combo()->findText(QString::fromLatin1(c.type)) < 0) {
                     CloseByTitle(exporter);
                     GTEST_SKIP() << "no workbook layer here: the type is not offered";
                 }
                 ChooseEntry(exporter->Combo(), QString::fromLatin1(c.type));
                 const FileGroupCopy held = HeldRecording();
                 // The blocks are read before the export, from the recording the dialog was opened
                 // on.
                 const auto blocks = HeldBlocks();
                 ExportAndWait(exporter);
                 const QStringList files = FilesIn(folder);
                 ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
                 // One file for the whole recording, named after the first channel file's base
                 // name plus the type's ending.
                 EXPECT_EQ(files.front().toStdString(),
                           (BaseName(PathOf(held.group, 0)) + c.ending).toStdString());
                 ExpectHoldsBlocks(c.kind, QDir(folder).filePath(files.front()), blocks, kWhole);
                 CloseByTitle(exporter);
             }});
    }
    rows->push_back(
        {"GpsExport_Channels",
         "without all in one, the three ticked channels give one file each, named after "
         "their channel files",
         [] {
             const QString folder = NewFolder(QStringLiteral("gps_channels"));
             CGPSExport* exporter = OpenGpsExport(folder);
             ASSERT_NE(exporter, nullptr);
             ChooseEntry(exporter->Combo(), QStringLiteral("TXT----GPS"));
             // List rows 0, 4 and 8 are three channels. With the box unticked, each gives its own
             // "_gps.txt".
             CheckOnly(exporter->List(), {0, 4, 8});
             SetAllInOne(exporter, false);
             EXPECT_TRUE(WaitForScreen("GpsExport_Channels_ticked", [&](const QImage& screen) {
                 return Painted(screen, exporter) && !exporter->AllInOneBox()->isChecked();
             }));
             const FileGroupCopy held = HeldRecording();
             QStringList wanted;
             for (int row : {0, 4, 8})
                 wanted << BaseName(PathOf(held.group, row)) + "_gps.txt";
             wanted.sort();
             const auto blocks = HeldBlocks();
             ExportAndWait(exporter);
             EXPECT_EQ(FilesIn(folder).join(' ').toStdString(), wanted.join(' ').toStdString());
             // Every channel file holds the recording's fixes.
             for (const QString& name : FilesIn(folder))
                 ExpectHoldsBlocks(readback::ExportType::kGpsText, QDir(folder).filePath(name),
                                   blocks, kWhole);
             // The box is ticked again before the dialog closes, so later rows of this dialog
             // start with it ticked.
             SetAllInOne(exporter, true);
             CloseByTitle(exporter);
         }});
    rows->push_back(
        {"GpsExport_Times",
         "start and end typed 5 s and 12 s into the recording: the file holds the fixes of "
         "those seconds alone, each as the recording holds it",
         [] {
             const QString folder = NewFolder(QStringLiteral("gps_times"));
             CGPSExport* exporter = OpenGpsExport(folder);
             ASSERT_NE(exporter, nullptr);
             ChooseEntry(exporter->Combo(), QStringLiteral("TXT----GPS"));
             TypeTime(exporter->StartPicker(), exporter->FileStart().addSecs(5));
             TypeTime(exporter->EndPicker(), exporter->FileStart().addSecs(12));
             EXPECT_TRUE(WaitForScreen("GpsExport_Times_typed", [&](const QImage& screen) {
                 return Painted(screen, exporter);
             }));
             const auto blocks = HeldBlocks();
             ExportAndWait(exporter);
             const QStringList files = FilesIn(folder);
             ASSERT_EQ(files.size(), 1);
             // Seconds 5 to 12 as the pickers show them, the last one whole.
             ExpectHoldsBlocks(readback::ExportType::kGpsText, QDir(folder).filePath(files.front()),
                               blocks, Span{5000, 12999});
             CloseByTitle(exporter);
         }});
    for (const ShowCase& c :
         {ShowCase{"GpsExport_OpenFolder",
                   "Open folder asks the desktop to open the folder chosen with Browse", true,
                   Shows::kFolderButton},
          ShowCase{"GpsExport_ShowLastOutput",
                   "the last output's button asks the desktop to show the exported file's "
                   "folder, not the folder chosen since",
                   true, Shows::kLastOutputButton},
          ShowCase{"GpsExport_ListDoubleClick",
                   "a double click on channel 5's row asks the desktop to show that file's folder",
                   true, Shows::kListRow},
          ShowCase{"Convert_OpenFolder",
                   "Open folder asks the desktop to open the folder chosen with Browse", false,
                   Shows::kFolderButton},
          ShowCase{"Convert_ShowLastOutput",
                   "the last output's button asks the desktop to show the converted file's "
                   "folder, not the folder chosen since",
                   false, Shows::kLastOutputButton}}) {
        // Each show case becomes a row running ShowRow with its case captured by value.
        rows->push_back({c.row, c.effect, [c] { ShowRow(c); }});
    }
    // Three ways to end a slow export: Stop; close then Cancel; close then OK. Stop has no
    // question, so its answer is 0.
    for (const CardCase& c :
         {CardCase{"GpsExport_Stop",
                   "Stop while an export reads the slow card: the fixes read up to the stop are "
                   "kept under the partial name, and the dialog says so",
                   false, 0},
          CardCase{"GpsExport_CloseWhileExporting_Cancel",
                   "the close button while exporting asks first; Cancel keeps the dialog and "
                   "the export goes on to its end: every fix, and \"Finished.\"",
                   true, IDCANCEL},
          CardCase{"GpsExport_CloseWhileExporting_Ok",
                   "the close button while exporting asks first; OK stops the export and closes "
                   "the dialog: the fixes read up to the stop are kept under the partial name",
                   true, IDOK}}) {
        rows->push_back(
            {c.row, c.effect, [c] {
                 OnCard card;
                 if (::testing::Test::HasFatalFailure())
                     return;
                 const QString folder = NewFolder(QString::fromLatin1(c.row));
                 CGPSExport* exporter = OpenGpsExportOnHeld(folder);
                 ASSERT_NE(exporter, nullptr);
                 ChooseEntry(exporter->Combo(), QStringLiteral("TXT----GPS"));
                 // All in one is ticked, so one "_gps.txt" file comes from the whole recording.
                 // Its partial name ends in "_gps-partial.txt".
                 SetAllInOne(exporter, true);
                 const FileGroupCopy held = HeldRecording();
                 const auto blocks = HeldBlocks();
                 const QString base = BaseName(PathOf(held.group, 0));
                 const QString whole = QDir(folder).filePath(base + "_gps.txt");
                 const QString partial = QDir(folder).filePath(base + "_gps-partial.txt");
                 // The count of boxes before the run. Boxes raised by the close or the end are
                 // compared after it.
                 const size_t boxes = g_rig->boxes.size();
                 WhileExportingFromCard(exporter, [&] {
                     if (c.byClose) {
                         // The single answer is queued before the close button, so the question
                         // finds it.
                         g_rig->answers = {c.answer};
                         Click(exporter->GetTitle()->GetCloseButton());
                         EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }))
                             << "closing asked nothing";
                     } else {
                         Click(exporter->StartButton());
                     }
                     // With Cancel the export goes on; its ending box is the second one after the
                     // count.
                     if (c.answer == IDCANCEL) {
                         EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes + 1; }))
                             << "the export did not end";
                     }
                     EXPECT_TRUE(Wait([&] { return !exporter->IsExporting(); }));
                 });
                 // The boxes expected: the close question (11084) when the close button was used,
                 // then the finished text when Cancel let the export end.
                 std::vector<std::string> said;
                 if (c.byClose)
                     said.push_back(Text(11084).toStdString());
                 if (c.answer == IDCANCEL)
                     said.push_back(Text(CGpsExportJob::kTextFinished).toStdString());
                 // Waits quietly, so a late box is included in the comparison.
                 QTest::qWait(kQuietMs);
                 EXPECT_EQ(BoxesSince(boxes), said);
                 if (c.answer == IDCANCEL) {
                     EXPECT_TRUE(Viewable(exporter)) << "Cancel closed the dialog";
                     EXPECT_EQ(FilesIn(folder).join(' ').toStdString(),
                               QFileInfo(whole).fileName().toStdString());
                     // After Cancel only the whole file exists, and it must hold every block of
                     // the recording.
                     ExpectHoldsBlocks(readback::ExportType::kGpsText, whole, blocks, kWhole);
                 } else {
                     // Stop keeps the dialog on screen; closing with OK removes it.
                     EXPECT_EQ(Viewable(exporter), !c.byClose);
                     EXPECT_EQ(FilesIn(folder).join(' ').toStdString(),
                               QFileInfo(partial).fileName().toStdString());
                     // Stop and OK both keep the fixes read so far under the partial name. Only
                     // Stop leaves a dialog that can say so.
                     ExpectHoldsFirstFixes(partial, blocks);
                     if (!c.byClose)
                         ExpectSaysStopped(exporter, partial, QString::fromLatin1(c.row) + "_said");
                 }
                 CloseByTitle(exporter);
             }});
    }
}

}  // namespace

// Row order matters. The conversion rows and the close rows each expect the all-in-one box left
// unticked, and CloseEndRows ends the program, so it comes last.
std::vector<Row> TableRows() {
    std::vector<Row> rows;
    ConvertRows(&rows);
    ContainerRows(&rows);
    SpanRows(&rows);
    CloseRows(&rows);
    GpsExportRows(&rows);
    CloseEndRows(&rows);
    return rows;
}
