// The operator's acceptance table of conversion and export: the conversion dialog's options,
// the batch list, the GPS export dialog, and the close questions asked while a conversion runs
// (see AcceptanceTable.h for how a table runs). Every row reads the files the program wrote:
// how many, which channel each holds and how long it plays.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "AcceptanceTable.h"
#include "AppMessageBox.h"
#include "CxButton.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgConvertBatch.h"
#include "DlgCtrlBar.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "GPSExport.h"
#include "RunningProgram.h"
#include "TressloDlg.h"
#include "WndPopoTitle.h"

using namespace acceptance;

namespace {

// The recordings are 20 s long at 10 pictures a second.
constexpr int kRecordingSeconds = 20;

// What an AVI file's main header says: pictures, streams and how long it plays.
struct AviFacts {
    bool valid = false;
    uint32_t frames = 0;
    uint32_t streams = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    double seconds = 0;
};

uint32_t U32At(const QByteArray& bytes, int at) {
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

AviFacts ReadAvi(const QString& path) {
    QFile file(path);
    AviFacts facts;
    if (!file.open(QIODevice::ReadOnly))
        return facts;
    const QByteArray head = file.read(256);
    // RIFF "AVI " LIST hdrl avih: the main header's fields follow its size at 28.
    if (head.size() < 96 || !head.startsWith("RIFF") || head.mid(8, 4) != "AVI " ||
        head.mid(24, 4) != "avih")
        return facts;
    facts.valid = true;
    const uint32_t usPerFrame = U32At(head, 32);
    facts.frames = U32At(head, 48);
    facts.streams = U32At(head, 56);
    facts.width = U32At(head, 64);
    facts.height = U32At(head, 68);
    facts.seconds = facts.frames * double(usPerFrame) / 1e6;
    return facts;
}

// The AVI files of a folder, by name.
QStringList AviFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.avi")}, QDir::Files, QDir::Name);
}

// A new empty folder of the table for one row's output.
QString NewFolder(const QString& name) {
    const QString folder = QDir(QString::fromStdString(g_rig->out)).filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// The dialog's close button in its title, as the operator closes it (Escape is the program's
// own close request, whichever window has the keys).
void CloseByTitle(CDlgPopupBase* dialog) {
    if (!dialog || !dialog->isVisible())
        return;
    Click(dialog->GetTitle()->GetCloseButton());
    EXPECT_TRUE(Wait([&] { return !dialog->isVisible(); }, 10000));
}

// The file part of a path without its extension.
QString BaseName(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

// The conversion dialog of the recording held paused, opened with the control bar's button
// (with no clip marked).
CDlgConvert* OpenConvert() {
    HoldRecording(kAnyRecording);
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    EXPECT_TRUE(Video()->GetCtrlBar()->GetClipMarks().empty()) << "a clip is marked";
    Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
    CDlgConvert* convert = nullptr;
    EXPECT_TRUE(Wait([&] { return (convert = ShownWindow<CDlgConvert>()) != nullptr; }));
    if (convert) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(convert, 10000));
    }
    return convert;
}

// The dialog's Browse button, answered with `folder` in the folder dialog.
void BrowseTo(CDlgExportBase* dialog, const QString& folder, const QString& shot = QString()) {
    FileDialogAnswer answer(folder, shot);
    Click(dialog->Control(CDlgExportBase::IDC_BTN_BROWSE));
    EXPECT_TRUE(answer.Wait(kRowWaitMs)) << "no folder dialog was answered";
}


// Only the list rows of `keep` stay checked.
void CheckOnly(QTreeWidget* list, const std::vector<int>& keep) {
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const bool wanted = std::find(keep.begin(), keep.end(), row) != keep.end();
        const bool checked = list->topLevelItem(row)->checkState(0) == Qt::Checked;
        if (wanted != checked)
            ClickCheckBox(list, row);
    }
}

// Types the date and time into the picker section by section, as the operator does.
void TypeTime(QDateTimeEdit* picker, const QDateTime& when) {
    picker->setFocus();
    const std::pair<QDateTimeEdit::Section, QString> sections[] = {
        {QDateTimeEdit::YearSection, when.toString(QStringLiteral("yyyy"))},
        {QDateTimeEdit::MonthSection, when.toString(QStringLiteral("MM"))},
        {QDateTimeEdit::DaySection, when.toString(QStringLiteral("dd"))},
        {QDateTimeEdit::HourSection, when.toString(QStringLiteral("HH"))},
        {QDateTimeEdit::MinuteSection, when.toString(QStringLiteral("mm"))},
        {QDateTimeEdit::SecondSection, when.toString(QStringLiteral("ss"))},
    };
    for (const auto& [section, text] : sections) {
        picker->setSelectedSection(section);
        QTest::keyClicks(picker, text);
    }
    // Leaving the field ends the typing.
    QTest::keyClick(picker, Qt::Key_Tab);
}

// The start button; waits for the run's last box (its end) and answers it with OK.
void RunToEnd(CDlgExportBase* dialog, const std::function<bool()>& busy) {
    const size_t boxes = g_rig->boxes.size();
    Click(dialog->StartButton());
    EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes && !busy(); }))
        << "the run did not end";
}

// The recording converts whole into one AVI file per channel: each as long as the recording.
void ExpectWholeFiles(const QString& folder, int count, double seconds) {
    const QStringList files = AviFiles(folder);
    EXPECT_EQ(files.size(), count) << files.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : files) {
        const AviFacts facts = ReadAvi(QDir(folder).filePath(name));
        EXPECT_TRUE(facts.valid) << name.toStdString();
        EXPECT_NEAR(facts.seconds, seconds, 1.0) << name.toStdString();
    }
}

// ---- the close questions while a conversion runs ------------------------------------------

// The recording's nine channels are tiled into one re-encoded file in `folder` (the longest
// conversion of a recording); it is started, and then `close` is clicked while it runs. The
// queued answers answer the questions; true once the first question came.
bool CloseWhileConverting(const QString& folder, QWidget* (*close)(CDlgConvert*),
                          std::deque<int> answers) {
    CDlgConvert* convert = OpenConvert();
    if (!convert)
        return false;
    BrowseTo(convert, folder);
    CheckOnly(convert->List(), {0, 1, 2, 3, 4, 5, 6, 7, 8});
    if (!convert->AllInOneBox()->isChecked())
        Click(convert->AllInOneBox());
    const size_t boxes = g_rig->boxes.size();
    g_rig->answers = std::move(answers);
    Click(convert->StartButton());
    Click(close(convert));
    return Wait([&] { return g_rig->boxes.size() > boxes; }, 20000);
}

QWidget* ProgramCloseButton(CDlgConvert*) {
    return Top(CDlgTop::IDC_BTN_CLOSE);
}

QWidget* DialogCloseButton(CDlgConvert* convert) {
    return convert->GetTitle()->GetCloseButton();
}

// The box texts shown since `from`, in order.
std::vector<std::string> BoxesSince(size_t from) {
    std::vector<std::string> texts;
    for (size_t i = from; i < g_rig->boxes.size(); ++i)
        texts.push_back(g_rig->boxes[i].toStdString());
    return texts;
}

// The conversion of the close rows went on to its end: "Finished." and its file, whole. The
// all-in-one box is left unticked for the next rows.
void ExpectConversionWentOn(const QString& folder, size_t from, size_t questions) {
    EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > from + questions; }))
        << "the conversion did not end";
    std::vector<std::string> wanted;
    for (size_t i = 0; i < questions; ++i)
        wanted.push_back(g_rig->boxes.size() > from + i ? g_rig->boxes[from + i].toStdString()
                                                        : std::string());
    wanted.push_back(Text(11082).toStdString());
    EXPECT_EQ(BoxesSince(from), wanted);
    ExpectWholeFiles(folder, 1, kRecordingSeconds);
    CDlgConvert* convert = ShownWindow<CDlgConvert>();
    ASSERT_NE(convert, nullptr) << "the conversion dialog closed";
    Click(convert->AllInOneBox());
    CloseByTitle(convert);
}

void CloseRows(std::vector<Row>* rows) {
    rows->push_back(
        {"CloseDuringConversion_Cancel",
         "the program's close button asks about the running conversion; Cancel: no second "
         "question, the program and the conversion go on and the file is written whole",
         [] {
             const QString folder = NewFolder(QStringLiteral("close_cancel"));
             const size_t boxes = g_rig->boxes.size();
             ASSERT_TRUE(CloseWhileConverting(folder, ProgramCloseButton, {IDCANCEL}));
             EXPECT_EQ(g_rig->boxes.at(boxes).toStdString(), Text(11083).toStdString());
             EXPECT_TRUE(Viewable(Main())) << "the program's window is gone";
             ExpectConversionWentOn(folder, boxes, 1);
             EXPECT_TRUE(Viewable(Main())) << "the program's window is gone";
         }});
    rows->push_back(
        {"CloseDuringConversion_OkThenCancel",
         "OK to the conversion question, Cancel to the close question: the program and the "
         "conversion go on",
         [] {
             const QString folder = NewFolder(QStringLiteral("close_ok_cancel"));
             const size_t boxes = g_rig->boxes.size();
             ASSERT_TRUE(CloseWhileConverting(folder, ProgramCloseButton, {IDOK, IDCANCEL}));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes + 1; }, 20000));
             EXPECT_EQ(g_rig->boxes.at(boxes).toStdString(), Text(11083).toStdString());
             if (g_rig->boxes.size() > boxes + 1) {
                 EXPECT_EQ(g_rig->boxes.at(boxes + 1).toStdString(), Text(11113).toStdString());
             }
             EXPECT_TRUE(Viewable(Main())) << "the program's window is gone";
             ExpectConversionWentOn(folder, boxes, 2);
         }});
    rows->push_back(
        {"Convert_CloseQuestion_Cancel",
         "the dialog's close button while converting asks first; Cancel keeps the dialog and "
         "the run ends whole",
         [] {
             const QString folder = NewFolder(QStringLiteral("convert_close_cancel"));
             const size_t boxes = g_rig->boxes.size();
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
             CDlgConvert* convert = ShownWindow<CDlgConvert>();
             EXPECT_EQ(convert, nullptr) << "the dialog stays";
             QTest::qWait(kQuietMs);
             for (const QString& name : AviFiles(folder)) {
                 const AviFacts facts = ReadAvi(QDir(folder).filePath(name));
                 EXPECT_TRUE(name.contains(QStringLiteral("partial")) ||
                             facts.seconds < kRecordingSeconds - 1)
                     << name.toStdString() << " holds " << facts.seconds << " s";
             }
             // The all-in-one box is left unticked for the next rows.
             HoldRecording(kAnyRecording);
             Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
             ASSERT_TRUE(Wait([&] { return (convert = ShownWindow<CDlgConvert>()) != nullptr; }));
             if (convert->AllInOneBox()->isChecked())
                 Click(convert->AllInOneBox());
             CloseByTitle(convert);
         }});
}

// The last row of the table: the program ends.
void CloseEndRows(std::vector<Row>* rows) {
    rows->push_back(
        {"CloseDuringConversion_OkOk",
         "OK to both questions: the program ends and its window leaves the screen", [] {
             const QString folder = NewFolder(QStringLiteral("close_ok_ok"));
             const size_t boxes = g_rig->boxes.size();
             g_rig->closedByRow = true;
             ASSERT_TRUE(CloseWhileConverting(folder, ProgramCloseButton, {IDOK, IDOK}));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes + 1; }, 20000));
             EXPECT_EQ(g_rig->boxes.at(boxes).toStdString(), Text(11083).toStdString());
             if (g_rig->boxes.size() > boxes + 1) {
                 EXPECT_EQ(g_rig->boxes.at(boxes + 1).toStdString(), Text(11113).toStdString());
             }
             EXPECT_TRUE(Wait([] { return !Main() || !Viewable(Main()); }))
                 << "the program's window stays";
         }});
}

// ---- the conversion dialog ----------------------------------------------------------------

void ConvertRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Convert_Browse",
         "the folder chosen with Browse is shown and the conversion writes its files there", [] {
             CDlgConvert* convert = OpenConvert();
             ASSERT_NE(convert, nullptr);
             const QString folder = NewFolder(QStringLiteral("convert_browse"));
             BrowseTo(convert, folder, QStringLiteral("acceptance/Convert_Browse_dialog"));
             auto* field =
                 qobject_cast<QLineEdit*>(convert->Control(CDlgExportBase::IDC_EDIT_FOLDER));
             ASSERT_NE(field, nullptr);
             EXPECT_TRUE(WaitForScreen("Convert_Browse_chosen", [&](const QImage& screen) {
                 return QDir(field->text()) == QDir(folder) && Painted(screen, convert);
             }));
             CheckOnly(convert->List(), {0});
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             ExpectWholeFiles(folder, 1, kRecordingSeconds);
             CloseByTitle(convert);
         }});
    rows->push_back(
        {"Convert_ChannelBoxes",
         "with the boxes of channels 2 and 5 alone ticked, two files are written, each from its "
         "channel's file",
         [] {
             CDlgConvert* convert = OpenConvert();
             ASSERT_NE(convert, nullptr);
             const QString folder = NewFolder(QStringLiteral("convert_channels"));
             BrowseTo(convert, folder);
             CheckOnly(convert->List(), {1, 4});
             EXPECT_TRUE(WaitForScreen("Convert_ChannelBoxes_ticked", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
             const int pathColumn = convert->List()->columnCount() - 1;
             const QStringList wanted{
                 BaseName(convert->List()->topLevelItem(1)->text(pathColumn)) + "_CH2.avi",
                 BaseName(convert->List()->topLevelItem(4)->text(pathColumn)) + "_CH5.avi"};
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             QStringList sorted = wanted;
             sorted.sort();
             EXPECT_EQ(AviFiles(folder).join(' ').toStdString(), sorted.join(' ').toStdString());
             ExpectWholeFiles(folder, 2, kRecordingSeconds);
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
             CheckOnly(convert->List(), {2});
             TypeTime(convert->StartPicker(), convert->FileStart().addSecs(5));
             TypeTime(convert->EndPicker(), convert->FileStart().addSecs(12));
             EXPECT_TRUE(WaitForScreen("Convert_Times_typed", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             // A copy starts at the key frame before the start: up to 2 s more.
             const QStringList files = AviFiles(folder);
             ASSERT_EQ(files.size(), 1);
             const AviFacts facts = ReadAvi(QDir(folder).filePath(files.front()));
             EXPECT_GE(facts.seconds, 6.8);
             EXPECT_LE(facts.seconds, 9.5);
             CloseByTitle(convert);
         }});
    rows->push_back(
        {"Convert_AllInOne",
         "with all in one ticked, the three ticked channels make one file, its picture wider "
         "than one channel's",
         [] {
             CDlgConvert* convert = OpenConvert();
             ASSERT_NE(convert, nullptr);
             const QString folder = NewFolder(QStringLiteral("convert_allinone"));
             BrowseTo(convert, folder);
             CheckOnly(convert->List(), {0, 3, 6});
             if (!convert->AllInOneBox()->isChecked())
                 Click(convert->AllInOneBox());
             EXPECT_TRUE(WaitForScreen("Convert_AllInOne_ticked", [&](const QImage& screen) {
                 return Painted(screen, convert) && convert->AllInOneBox()->isChecked();
             }));
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             ExpectWholeFiles(folder, 1, kRecordingSeconds);
             const QStringList files = AviFiles(folder);
             if (!files.isEmpty()) {
                 const AviFacts facts = ReadAvi(QDir(folder).filePath(files.front()));
                 EXPECT_GE(facts.streams, 1u);
                 // The tiled picture is wider than one channel's.
                 EXPECT_GT(facts.width, 352u);
             }
             // The box is left as the next rows expect it.
             Click(convert->AllInOneBox());
             EXPECT_FALSE(convert->AllInOneBox()->isChecked());
             CloseByTitle(convert);
         }});
    rows->push_back(
        {"Convert_ListDoubleClick",
         "a double click on a channel's row asks the desktop to show that channel's file", [] {
             CDlgConvert* convert = OpenConvert();
             ASSERT_NE(convert, nullptr);
             // The desktop's opener of this row writes what it was asked to open.
             const QString bin = NewFolder(QStringLiteral("opener"));
             const QString asked = QDir(bin).filePath(QStringLiteral("asked.txt"));
             QFile script(QDir(bin).filePath(QStringLiteral("xdg-open")));
             ASSERT_TRUE(script.open(QIODevice::WriteOnly));
             script.write(
                 QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(asked).toUtf8());
             script.close();
             script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner);
             const QByteArray path = qgetenv("PATH");
             qputenv("PATH", QFile::encodeName(bin) + ":" + path);
             QTreeWidget* list = convert->List();
             QTreeWidgetItem* item = list->topLevelItem(3);
             ASSERT_NE(item, nullptr);
             const QString file = item->text(list->columnCount() - 1);
             const QRect rect = list->visualItemRect(item);
             const QPoint at(list->header()->sectionViewportPosition(1) + list->columnWidth(1) / 2,
                             rect.center().y());
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
             const bool opened = Wait([&] { return QFileInfo(asked).size() > 0; }, 20000);
             qputenv("PATH", path);
             ASSERT_TRUE(opened) << "the desktop was asked to open nothing";
             QFile answer(asked);
             ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
             const QString text = QString::fromUtf8(answer.readAll());
             // The file is shown where it lies: its folder is opened.
             EXPECT_TRUE(text.contains(QFileInfo(file).absolutePath())) << text.toStdString();
             CloseByTitle(convert);
         }});
}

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
    Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
    CDlgConvertBatch* batch = nullptr;
    EXPECT_TRUE(Wait([&] { return (batch = ShownWindow<CDlgConvertBatch>()) != nullptr; }));
    if (batch) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(batch, 10000));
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
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
    // The window system follows the right button's press with the request for the menu.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &request);
    EXPECT_TRUE(choice.Wait(kRowWaitMs)) << "the list's menu did not open";
    return choice.Chosen();
}

// The first clip of the batch's list is chosen with a click.
void ChooseFirstClip(CDlgConvertBatch* batch) {
    const QPoint first = batch->List()->visualRect(batch->Model()->index(0, 3)).center();
    QTest::mouseClick(batch->List()->viewport(), Qt::LeftButton, {}, first);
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
             QTest::mouseClick(batch->List()->viewport(), Qt::LeftButton, {},
                               batch->List()->visualRect(batch->Model()->index(0, 3)).center());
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
             const QPoint at = batch->List()->visualRect(batch->Model()->index(1, 3)).center();
             QTest::mouseClick(batch->List()->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(batch->List()->viewport(), Qt::LeftButton, {}, at);
             CDlgConvert* convert = batch->ConvertDialog();
             ASSERT_TRUE(Wait([&] { return Viewable(convert); })) << "no dialog opened";
             EXPECT_TRUE(WaitForScreen("Batch_DoubleClick_dialog", [&](const QImage& screen) {
                 return Painted(screen, convert);
             }));
             BrowseTo(convert, folder);
             CheckOnly(convert->List(), {0});
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             ExpectWholeFiles(folder, 1, clip.endSecond - clip.startSecond);
             CloseByTitle(convert);
             EmptyBatch(batch);
         }});
}

// ---- the GPS export -----------------------------------------------------------------------

// The GPS export of the recording held paused, opened with the control bar's button, its
// output going to `folder` chosen with Browse.
CGPSExport* OpenGpsExport(const QString& folder) {
    HoldRecording(kAnyRecording);
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    Click(Bar(CDlgCtrlBar::IDC_BTN_GPS));
    CGPSExport* exporter = nullptr;
    EXPECT_TRUE(Wait([&] { return (exporter = ShownWindow<CGPSExport>()) != nullptr; }));
    if (!exporter)
        return nullptr;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(exporter, 10000));
    BrowseTo(exporter, folder);
    return exporter;
}

// The type list opened with a click and its entry chosen, as the operator picks it.
void ChooseType(CGPSExport* exporter, const QString& type) {
    QComboBox* combo = exporter->Combo();
    const int index = combo->findText(type);
    ASSERT_GE(index, 0) << type.toStdString();
    if (combo->currentIndex() == index)
        return;
    Click(combo);
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(Wait([&] { return view->isVisible(); }, 10000)) << "the list did not open";
    // In the open list the arrow keys move to the entry and Return takes it.
    for (int i = 0; i < combo->count() && view->currentIndex().row() != index; ++i)
        QTest::keyClick(view, view->currentIndex().row() < index ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(Wait([&] { return !view->isVisible(); }, 10000));
    EXPECT_EQ(combo->currentText().toStdString(), type.toStdString());
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QStringList LinesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void ExportAndWait(CGPSExport* exporter) {
    RunToEnd(exporter, [&] { return exporter->IsExporting(); });
}

void GpsExportRows(std::vector<Row>* rows) {
    struct TypeCase {
        const char* row;
        const char* type;
        const char* ending;
        const char* content;
    };
    for (const TypeCase& c :
         {TypeCase{"GpsExport_Type_Kml", "KML----GPS", ".kml", "<kml"},
          TypeCase{"GpsExport_Type_GpsText", "TXT----GPS", "_gps.txt", ""},
          TypeCase{"GpsExport_Type_SensorText", "TXT----SENSOR", "_sensor.txt", ""}}) {
        rows->push_back({c.row,
                         std::string("the chosen type writes one ") + c.ending +
                             " file into the folder chosen with Browse",
                         [c] {
                             const QString folder = NewFolder(QString::fromLatin1(c.row));
                             CGPSExport* exporter = OpenGpsExport(folder);
                             ASSERT_NE(exporter, nullptr);
                             ChooseType(exporter, QString::fromLatin1(c.type));
                             ExportAndWait(exporter);
                             const QStringList files = FilesIn(folder);
                             ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
                             EXPECT_TRUE(files.front().endsWith(QLatin1String(c.ending)))
                                 << files.front().toStdString();
                             const QStringList lines =
                                 LinesOf(QDir(folder).filePath(files.front()));
                             EXPECT_GT(lines.size(), 5);
                             EXPECT_TRUE(lines.join('\n').contains(QLatin1String(c.content)));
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
             ChooseType(exporter, QStringLiteral("TXT----GPS"));
             CheckOnly(exporter->List(), {0, 4, 8});
             if (exporter->AllInOneBox()->isChecked())
                 Click(exporter->AllInOneBox());
             EXPECT_TRUE(WaitForScreen("GpsExport_Channels_ticked", [&](const QImage& screen) {
                 return Painted(screen, exporter) && !exporter->AllInOneBox()->isChecked();
             }));
             const int pathColumn = exporter->List()->columnCount() - 1;
             QStringList wanted;
             for (int row : {0, 4, 8})
                 wanted << BaseName(exporter->List()->topLevelItem(row)->text(pathColumn)) +
                               "_gps.txt";
             wanted.sort();
             ExportAndWait(exporter);
             EXPECT_EQ(FilesIn(folder).join(' ').toStdString(), wanted.join(' ').toStdString());
             Click(exporter->AllInOneBox());
             EXPECT_TRUE(exporter->AllInOneBox()->isChecked());
             CloseByTitle(exporter);
         }});
    rows->push_back(
        {"GpsExport_Times",
         "start and end typed 5 s and 12 s into the recording: the file holds about seven "
         "twentieths of the whole recording's fixes",
         [] {
             const QString whole = NewFolder(QStringLiteral("gps_times_whole"));
             CGPSExport* exporter = OpenGpsExport(whole);
             ASSERT_NE(exporter, nullptr);
             ChooseType(exporter, QStringLiteral("TXT----GPS"));
             ExportAndWait(exporter);
             const QStringList wholeFiles = FilesIn(whole);
             ASSERT_EQ(wholeFiles.size(), 1);
             const int all = LinesOf(QDir(whole).filePath(wholeFiles.front())).size();
             const QString part = NewFolder(QStringLiteral("gps_times_part"));
             BrowseTo(exporter, part);
             TypeTime(exporter->StartPicker(), exporter->FileStart().addSecs(5));
             TypeTime(exporter->EndPicker(), exporter->FileStart().addSecs(12));
             EXPECT_TRUE(WaitForScreen("GpsExport_Times_typed", [&](const QImage& screen) {
                 return Painted(screen, exporter);
             }));
             ExportAndWait(exporter);
             const QStringList partFiles = FilesIn(part);
             ASSERT_EQ(partFiles.size(), 1);
             const int some = LinesOf(QDir(part).filePath(partFiles.front())).size();
             EXPECT_GE(some * 20, all * 6) << some << " of " << all;
             EXPECT_LE(some * 20, all * 11) << some << " of " << all;
             CloseByTitle(exporter);
         }});
}

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    ConvertRows(&rows);
    CloseRows(&rows);
    BatchRows(&rows);
    GpsExportRows(&rows);
    CloseEndRows(&rows);
    return rows;
}
