// The operator's acceptance table of where windows open and what the save dialogs save: the
// batch's conversion dialog and its messages wholly on the screen over the window they belong
// to, gone with the batch, showing the chosen clip; a save dialog that saves under the name in
// its name field after a replace question was answered no (see AcceptanceTable.h for how a
// table runs).

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "AcceptanceTable.h"
#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgConvertBatch.h"
#include "DlgCtrlBar.h"
#include "DlgGetPicture.h"
#include "DlgMsgTip.h"
#include "DlgPrintNotes.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "Setting.h"
#include "TestSupport.h"
#include "TressloDlg.h"
#include "WndPopoTitle.h"

using namespace acceptance;

namespace {

// The screen the X server shows.
QRect ScreenRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

// The window is shown by the X server, wholly inside the screen; its place in `place`.
::testing::AssertionResult WhollyOnScreen(QWidget* window, QRect* place = nullptr) {
    QRect at;
    if (!Viewable(window, &at))
        return ::testing::AssertionFailure() << "the window is not on the screen";
    if (place)
        *place = at;
    if (!ScreenRect().contains(at))
        return ::testing::AssertionFailure()
               << "the window lies at (" << at.x() << "," << at.y() << ") " << at.width() << "x"
               << at.height() << ", not wholly inside the screen " << ScreenRect().width() << "x"
               << ScreenRect().height();
    return ::testing::AssertionSuccess();
}

// Where the program's message boxes lay on the screen, in the order they showed: each is
// looked at while it is up, before the rig answers it.
class BoxPlaces {
public:
    BoxPlaces() {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            CDlgMsgTip* box = programtest::ShownWindow<CDlgMsgTip>();
            QRect at;
            if (!box || box == m_last || !Viewable(box, &at))
                return;
            m_last = box;
            m_texts.push_back(box->GetText());
            m_places.push_back(at);
            m_owners.push_back(box->parentWidget() ? box->parentWidget()->window() : nullptr);
        });
        m_poll.start(10);
    }
    const std::vector<QRect>& Places() const { return m_places; }
    const std::vector<QString>& Texts() const { return m_texts; }
    const std::vector<QWidget*>& Owners() const { return m_owners; }

private:
    QTimer m_poll;
    QPointer<CDlgMsgTip> m_last;
    std::vector<QRect> m_places;
    std::vector<QString> m_texts;
    std::vector<QWidget*> m_owners;
};

// The box with `text` showed wholly on the screen, over the window `owner` where it lay.
void ExpectBoxOver(const BoxPlaces& seen, const QString& text, const QRect& owner) {
    for (size_t i = 0; i < seen.Texts().size(); ++i) {
        if (seen.Texts()[i] != text)
            continue;
        const QRect at = seen.Places()[i];
        EXPECT_TRUE(ScreenRect().contains(at))
            << "the box \"" << text.toStdString() << "\" lay at (" << at.x() << "," << at.y()
            << ") " << at.width() << "x" << at.height();
        EXPECT_TRUE(owner.contains(at.center()))
            << "the box \"" << text.toStdString() << "\" is not over its window";
        return;
    }
    ADD_FAILURE() << "the box \"" << text.toStdString() << "\" never showed";
}

// A clip of two seconds and more marked with the clip button in the recording that plays, from
// early enough in it that the clip ends within it.
void MarkClip() {
    EnsureRunning();
    EXPECT_TRUE(Wait([] {
        const int at = Video()->GetPlayer().GetPlayTime();
        return at > 0 && at < Video()->GetPlayer().GetDuration() - 6000;
    }));
    Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
    EXPECT_TRUE(Wait([] { return Video()->GetClipStart() >= 0; }));
    const int start = Video()->GetPlayer().GetPlayTime();
    EXPECT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() > start + 2500; }));
    Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
    EXPECT_TRUE(Wait([] { return Video()->GetClipStart() < 0; }));
}

// The batch dialog, open with at least one clip of the playing recording: a clip is marked
// with the clip button when the list holds none, then the conversion button opens the batch.
CDlgConvertBatch* OpenBatch() {
    EnsureRunning();
    if (Video()->GetCtrlBar()->GetClipMarks().empty()) {
        MarkClip();
        EXPECT_TRUE(Wait([] { return !Video()->GetCtrlBar()->GetClipMarks().empty(); }));
    }
    return OpenedBy<CDlgConvertBatch>(Bar(CDlgCtrlBar::IDC_BTN_AVI));
}

// A click in the middle of a cell of the batch list (with Ctrl held, it toggles the row).
void ClickEntry(CDlgConvertBatch* batch, int row, int column, Qt::KeyboardModifiers keys = {}) {
    QTableView* list = batch->List();
    const QPoint at = list->visualRect(batch->Model()->index(row, column)).center();
    testsupport::ScreenClick(list->viewport(), at, Qt::LeftButton, keys);
}

QString EntryText(CDlgConvertBatch* batch, int row, int column) {
    return batch->Model()->data(batch->Model()->index(row, column)).toString();
}

void BatchRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Batch_ConversionButton_NothingChosen",
         "with no clip selected, the conversion button says so in a box on the screen over the "
         "batch, and opens nothing",
         [] {
             CDlgConvertBatch* batch = OpenBatch();
             ASSERT_NE(batch, nullptr);
             // Every chosen clip let go with a Ctrl+click.
             for (const QModelIndex& chosen : batch->List()->selectionModel()->selectedRows())
                 ClickEntry(batch, chosen.row(), 5, Qt::ControlModifier);
             ASSERT_FALSE(batch->List()->selectionModel()->hasSelection());
             QRect batchPlace;
             ASSERT_TRUE(WhollyOnScreen(batch, &batchPlace));
             BoxPlaces seen;
             const size_t boxes = g_rig->boxes.size();
             Click(batch->ShowConvertButton());
             ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             EXPECT_EQ(g_rig->boxes.at(boxes), Text(CDlgConvertBatch::kTextNoEntryChosen));
             ExpectBoxOver(seen, Text(CDlgConvertBatch::kTextNoEntryChosen), batchPlace);
             QTest::qWait(kQuietMs);
             EXPECT_FALSE(Viewable(batch->ConvertDialog()));
             Dismiss(batch);
         }});
    rows->push_back(
        {"Batch_ConversionButton_OpensOnScreen",
         "the conversion button opens the conversion dialog wholly on the screen over the batch, "
         "on the chosen clip's recording and times; its own message opens there too, and it "
         "closes with the batch",
         [] {
             CDlgConvertBatch* batch = OpenBatch();
             ASSERT_NE(batch, nullptr);
             ASSERT_GE(batch->GetCount(), 1);
             const int row = batch->GetCount() - 1;
             ClickEntry(batch, row, 5);
             QRect batchPlace;
             ASSERT_TRUE(WhollyOnScreen(batch, &batchPlace));
             Click(batch->ShowConvertButton());
             CDlgConvert* convert = batch->ConvertDialog();
             ASSERT_NE(convert, nullptr);
             ASSERT_TRUE(Wait([&] { return Viewable(convert); }))
                 << "the conversion dialog did not open";
             QRect place;
             EXPECT_TRUE(WhollyOnScreen(convert, &place));
             EXPECT_TRUE(batchPlace.contains(place.center()))
                 << "the conversion dialog is not over the batch: at (" << place.x() << ","
                 << place.y() << ")";
             EXPECT_TRUE(
                 WaitForScreen("Batch_ConversionButton_OpensOnScreen_dialog",
                               [&](const QImage& screen) { return Painted(screen, convert); }))
                 << "the conversion dialog is not painted on the screen";
             // The clip's recording and times, as the batch list shows them.
             ASSERT_GE(convert->List()->topLevelItemCount(), 1);
             EXPECT_EQ(convert->List()->topLevelItem(0)->text(2), EntryText(batch, row, 5));
             EXPECT_TRUE(convert->StartPicker()->text().contains(EntryText(batch, row, 3)))
                 << convert->StartPicker()->text().toStdString() << " for "
                 << EntryText(batch, row, 3).toStdString();
             EXPECT_TRUE(convert->EndPicker()->text().contains(EntryText(batch, row, 4)))
                 << convert->EndPicker()->text().toStdString() << " for "
                 << EntryText(batch, row, 4).toStdString();

             // Every channel unchecked with a click in its box, then Start: its message opens
             // over it.
             QTreeWidget* list = convert->List();
             for (int i = 0; i < list->topLevelItemCount(); ++i)
                 ClickCheckBox(list, i);
             ASSERT_TRUE(convert->CheckedRows().empty());
             BoxPlaces seen;
             const size_t boxes = g_rig->boxes.size();
             Click(convert->StartButton());
             ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             EXPECT_EQ(g_rig->boxes.at(boxes), Text(11088));
             ExpectBoxOver(seen, Text(11088), place);
             EXPECT_FALSE(convert->IsConverting());

             // Closed, the batch takes its conversion dialog along.
             Dismiss(batch);
             EXPECT_TRUE(Wait([&] { return !Viewable(batch) && !Viewable(convert); }))
                 << "the conversion dialog stayed after the batch closed";
         }});
    rows->push_back(
        {"Batch_DoubleClick_OpensOnScreen",
         "a double click on a clip opens the conversion dialog wholly on the screen over the "
         "batch",
         [] {
             CDlgConvertBatch* batch = OpenBatch();
             ASSERT_NE(batch, nullptr);
             ASSERT_GE(batch->GetCount(), 1);
             QTableView* list = batch->List();
             const QPoint at = list->visualRect(batch->Model()->index(0, 5)).center();
             testsupport::ScreenDoubleClick(list->viewport(), at);
             CDlgConvert* convert = batch->ConvertDialog();
             // Over the batch as the X server stacks them: nothing lies over its middle.
             ASSERT_TRUE(
                 Wait([&] { return Viewable(convert) && testsupport::ScreenShows(convert); }));
             QRect batchPlace;
             QRect place;
             EXPECT_TRUE(WhollyOnScreen(batch, &batchPlace));
             EXPECT_TRUE(WhollyOnScreen(convert, &place));
             EXPECT_TRUE(batchPlace.contains(place.center()));
             Dismiss(batch);
             EXPECT_TRUE(Wait([&] { return !Viewable(convert); }));
         }});
}

// ---- the save dialogs -----------------------------------------------------------------------

// The operator's round in a save dialog: the existing bare name typed and Return pressed, the
// replace question (which names the existing file) answered No; then, without a click into the
// name field, Ctrl+A, the new name typed and Save clicked. The texts of the replace questions
// go to `questions`.
void SaveAfterNo(QFileDialog* files, const QString& existingBare, const QString& fresh,
                 QStringList* questions) {
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QPushButton* save = nullptr;
    for (auto* button : files->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->isDefault())
            save = button;
    }
    ASSERT_NE(save, nullptr);
    // The question opens while Save is handled: a timer of its own answers it.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->button(QMessageBox::No) || !box->windowHandle() ||
            !box->windowHandle()->isExposed())
            return;
        questions->push_back(box->text());
        testsupport::ScreenClick(box->button(QMessageBox::No));
    });
    answer.start(50);
    testsupport::ScreenTypeInto(name, existingBare);
    // The list of names the field offers (it holds the existing file) takes a Return of its own
    // and closes: Return is pressed until the dialog asks.
    for (int tries = 0; tries < 5 && questions->isEmpty() && files->isVisible(); ++tries)
        testsupport::ScreenKey(Qt::Key_Return);
    ASSERT_TRUE(Wait([&] { return !questions->isEmpty(); }, kRowWaitMs)) << "nothing was asked";
    ASSERT_TRUE(files->isVisible());
    // The keys go where the dialog's focus is.
    ASSERT_TRUE(testsupport::ScreenGiveKeyboard(files));
    testsupport::ScreenKey(Qt::Key_A, Qt::ControlModifier);
    testsupport::ScreenType(fresh);
    ASSERT_EQ(name->text(), fresh) << "the keys did not reach the name field";
    EXPECT_TRUE(WaitForScreen(
        QStringLiteral("SaveDialog_%1_typed").arg(QFileInfo(fresh).completeBaseName()),
        // Nearly every pixel: the field's new name and the question's place repainted.
        [&](const QImage& screen) { return ShownShare(screen, files) > 0.995; }))
        << "the dialog with the new name is not on the screen";
    // A list of names still open takes the click beside it: a click in the field closes it.
    for (int tries = 0; tries < 5 && files->isVisible(); ++tries) {
        if (QApplication::activePopupWidget())
            testsupport::ScreenClick(name, QPoint(name->width() - 4, name->height() / 2));
        else
            Click(save);
    }
    EXPECT_FALSE(files->isVisible()) << "Save did not close the dialog";
    if (files->isVisible())
        files->reject();
}

// Runs `open`, which opens a save dialog, and works the round in it.
void RoundInSaveDialog(const std::function<void()>& open, const QString& existingBare,
                       const QString& fresh, QStringList* questions) {
    programtest::WhenShown<QFileDialog> shown(
        [&](QFileDialog* files) { SaveAfterNo(files, existingBare, fresh, questions); });
    open();
    EXPECT_TRUE(shown.Wait(kRowWaitMs)) << "the save dialog did not open";
}

// A file of the output folder the operator keeps, named `name`.
QString KeptFile(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(CSetting::Instance()->GetOutputPath(true)).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool IsPicture(const QString& file, const QString& format) {
    return programtest::ToolOutput(QStringLiteral("identify"),
                                   {QStringLiteral("-format"), QStringLiteral("%m"), file})
        .startsWith(format);
}

void SaveDialogRows(std::vector<Row>* rows) {
    rows->push_back(
        {"SaveDialog_Capture_NameAfterNo",
         "after No to replacing an existing name, the capture saves under the name then typed, "
         "and the existing file stays",
         [] {
             HoldRecording(kAnyRecording);
             const QByteArray kept = "the operator's earlier capture";
             const QString existing = KeptFile(QStringLiteral("window_cap1.jpg"), kept);
             const QString fresh =
                 QDir(CSetting::Instance()->GetOutputPath(true)).filePath("window_cap2.jpg");
             QFile::remove(fresh);
             QStringList questions;
             RoundInSaveDialog([] { Click(Bar(CDlgCtrlBar::IDC_BTN_CAPTURE)); },
                               QStringLiteral("window_cap1"), QStringLiteral("window_cap2"),
                               &questions);
             ASSERT_EQ(questions.size(), 1) << questions.join(" | ").toStdString();
             EXPECT_TRUE(questions.front().contains(QStringLiteral("window_cap1.jpg")));
             EXPECT_TRUE(Wait([&] { return QFileInfo(fresh).size() > 0; }))
                 << "nothing was saved under the name typed";
             EXPECT_TRUE(IsPicture(fresh, QStringLiteral("JPEG")));
             EXPECT_EQ(Contents(existing), kept) << "the existing file was replaced";
         }});
    rows->push_back(
        {"SaveDialog_Sheet_NameAfterNo",
         "after No to replacing an existing name, the picture sheet saves under the name then "
         "typed, with its extension, and the existing file stays",
         [] {
             HoldRecording(kAnyRecording);
             const QByteArray kept = "the operator's earlier picture";
             const QString existing = KeptFile(QStringLiteral("window_sheet1.jpg"), kept);
             const QString fresh =
                 QDir(CSetting::Instance()->GetOutputPath(true)).filePath("window_sheet2.bmp");
             QFile::remove(fresh);
             QStringList questions;
             programtest::WhenShown<CDlgGetPicture> sheetShown([&](CDlgGetPicture* sheet) {
                 ASSERT_TRUE(Wait([&] { return sheet->Notes() && sheet->Notes()->isVisible(); }));
                 RoundInSaveDialog([&] { Click(sheet->Notes()->SaveButton()); },
                                   QStringLiteral("window_sheet1"),
                                   QStringLiteral("window_sheet2.bmp"), &questions);
                 Dismiss(sheet);
             });
             Click(Bar(CDlgCtrlBar::IDC_BTN_REPORT));
             EXPECT_TRUE(sheetShown.Wait(kRowWaitMs)) << "the picture sheet did not open";
             ASSERT_EQ(questions.size(), 1) << questions.join(" | ").toStdString();
             EXPECT_TRUE(questions.front().contains(QStringLiteral("window_sheet1.jpg")));
             EXPECT_GT(QFileInfo(fresh).size(), 0) << "nothing was saved under the name typed";
             EXPECT_TRUE(IsPicture(fresh, QStringLiteral("BMP")));
             EXPECT_EQ(Contents(existing), kept) << "the existing file was replaced";
         }});
}

// ---- popups: dragged by their body, and the message box's keys ------------------------------

// A point of the popup's body below its title strip where no control lies (the operator's
// grip), well inside its edges.
QPoint BodyGrip(CDlgPopupBase* popup) {
    const int top = popup->GetTitle() ? popup->GetTitle()->geometry().bottom() + 6 : 6;
    for (int y = popup->height() - 8; y > top; y -= 3)
        for (int x = 8; x < popup->width() - 8; x += 3) {
            if (!popup->childAt(x, y))
                return QPoint(x, y);
        }
    return QPoint();
}

// The entries the batch window lists, read with the conversion button and the window closed
// again: with no entry the button opens the conversion of the recording that plays instead.
int BatchEntriesShown() {
    Click(Bar(CDlgCtrlBar::IDC_BTN_AVI));
    QWidget* shown = nullptr;
    EXPECT_TRUE(Wait([&] {
        if (CDlgConvertBatch* batch = ShownWindow<CDlgConvertBatch>())
            shown = batch;
        else if (CDlgConvert* convert = ShownWindow<CDlgConvert>())
            shown = convert;
        return shown && Viewable(shown);
    })) << "the conversion button opened nothing";
    if (!shown)
        return -1;
    auto* batch = qobject_cast<CDlgConvertBatch*>(shown);
    const int entries = batch ? batch->Model()->rowCount() : 0;
    Dismiss(shown);
    EXPECT_TRUE(Wait([&] { return !Viewable(shown); }));
    return entries;
}

void PopupRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Popup_DraggedByItsBody",
         "a popup dragged by a point of its body that no control covers follows the mouse on "
         "the X server; the window under it stays where it was",
         [] {
             struct Drag {
                 const char* name;
                 QPoint by;
             };
             const Drag drags[] = {{"left_up", QPoint(-90, -60)}, {"right_down", QPoint(120, 70)}};
             QRect mainBefore;
             ASSERT_TRUE(Viewable(Main(), &mainBefore));
             programtest::WhenShown<CAboutDlg> open([&](CAboutDlg* about) {
                 ASSERT_TRUE(Wait([&] { return Viewable(about); }));
                 const QPoint grip = BodyGrip(about);
                 ASSERT_FALSE(grip.isNull()) << "controls cover the whole body";
                 for (const Drag& drag : drags) {
                     SCOPED_TRACE(drag.name);
                     QRect before;
                     ASSERT_TRUE(Viewable(about, &before));
                     testsupport::ScreenDrag(about, grip, grip + drag.by);
                     QRect after;
                     EXPECT_TRUE(Wait([&] {
                         return Viewable(about, &after) &&
                                after.topLeft() == before.topLeft() + drag.by;
                     })) << "the popup lies at ("
                         << after.x() << "," << after.y() << "), from (" << before.x() << ","
                         << before.y() << ")";
                     EXPECT_EQ(after.size(), before.size()) << "the drag resized the popup";
                     EXPECT_TRUE(WaitForScreen(
                         QStringLiteral("Popup_DraggedByItsBody_%1").arg(drag.name),
                         [&](const QImage& screen) { return Painted(screen, about); }))
                         << "the moved popup is not painted where it lies";
                 }
                 QRect mainAfter;
                 EXPECT_TRUE(Viewable(Main(), &mainAfter));
                 EXPECT_EQ(mainAfter, mainBefore) << "the window under the popup moved";
                 Dismiss(about);
             });
             EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_ABOUT));
             EXPECT_TRUE(open.Wait(kRowWaitMs)) << "the about box did not open";
         }});
    rows->push_back(
        {"MessageBox_EnterSpaceAndTitleClose",
         "in an OK and Cancel box Enter and Space answer OK, the title's close button Cancel, "
         "and Space on another control the focus was moved to answers as that control (never "
         "OK): the clip button's question empties the batch or keeps it",
         [] {
             // The clip button asks before it empties a batch that holds clips of another
             // recording than the one that plays.
             constexpr int kClipped = 3;
             constexpr int kAsking = kClipped + 1;
             struct Answer {
                 const char* name;
                 int answer;
                 bool emptied;
             };
             const Answer answers[] = {{"title_close", kTitleClose, false},
                                       {"enter", kPressEnter, true},
                                       {"space", kPressSpace, true},
                                       {"tab_then_space", kTabThenSpace, false}};
             for (const Answer& a : answers) {
                 SCOPED_TRACE(a.name);
                 EnsurePlaying(kClipped);
                 if (BatchEntriesShown() == 0)
                     MarkClip();
                 EnsurePlaying(kAsking);
                 EnsureRunning();
                 const int before = BatchEntriesShown();
                 ASSERT_GT(before, 0) << "the batch holds no clip";
                 const size_t boxes = g_rig->boxes.size();
                 g_rig->answers = {a.answer};
                 Click(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
                 ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }))
                     << "the clip button did not ask";
                 EXPECT_EQ(g_rig->boxes.at(boxes), Text(11068));
                 EXPECT_TRUE(Wait([] { return !ShownWindow<CDlgMsgTip>(); })) << "the box stays";
                 EXPECT_EQ(BatchEntriesShown(), a.emptied ? 0 : before);
                 g_rig->answers.clear();
             }
         }});
}

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    BatchRows(&rows);
    SaveDialogRows(&rows);
    PopupRows(&rows);
    return rows;
}
