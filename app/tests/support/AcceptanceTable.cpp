// The acceptance tables' shared part: the rig, the ways the rows bring the program to a state,
// the run of a table's rows as one parameterised test inside the program's event loop, and
// main(), which writes the trees, starts the program and ends it.

#include "AcceptanceTable.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegion>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AVPlayRates.h"

#include "AboutDlg.h"
#include "AppMessageBox.h"
#include "Calendar.h"
#include "ConfigDlg.h"
#include "CxButton.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgConvertBatch.h"
#include "DlgCtrlBar.h"
#include "DlgFileType.h"
#include "DlgGetPicture.h"
#include "DlgMsgTip.h"
#include "DlgPanelFile.h"
#include "DlgPanelVideo.h"
#include "DlgPopupBase.h"
#include "DlgPreview.h"
#include "DlgPrintNotes.h"
#include "DlgStautsWndSetup.h"
#include "DlgTop.h"
#include "DlgUserMgr.h"
#include "DlgVideo.h"
#include "GPSExport.h"
#include "PrintWnd.h"
#include "ProcessWatch.h"
#include "QtTestSupport.h"
#include "RowWatchdog.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "Setting.h"
#include "StaticProgress.h"
#include "TestSupport.h"
#include "TressloApp.h"
#include "TressloDlg.h"
#include "WndCalendar.h"
#include "WndImg.h"
#include "WndPopoTitle.h"
#include "WndPreview.h"
#include "WndVideo.h"
#include "WndView.h"
#include "XWindowDriver.h"

namespace acceptance {

Rig* g_rig = nullptr;

CTressloDlg* Main() {
    return programtest::MainWindow();
}
CDlgVideo* Video() {
    return Main()->GetVideoView();
}
CCxTressloButton* Bar(int id) {
    return Video()->GetCtrlBar()->GetButton(id);
}
CCxTressloButton* Top(int id) {
    return Main()->GetTopBar()->Button(id);
}
CDlgFileType* Filter() {
    return Main()->GetFilePanel()->GetFileType();
}
QWidget* FilterControl(int id) {
    return Filter()->GetControl(id);
}

QString PathOf(const FileGroupRecord& group, int slot) {
    return QString::fromUtf8(group.paths[slot]);
}

bool Wait(const std::function<bool()>& done, int ms) {
    return QTest::qWaitFor(done, ms);
}

// The key as the operator types it: to the window that has the keyboard.
void Key(Qt::Key key) {
    // The key goes to the window the row works in. A closed dialog may leave the server's
    // keyboard with no window of the program, where a key is lost: the operator clicks the
    // window first, as he would. An open menu holds the keyboard itself.
    if (!QApplication::activePopupWidget()) {
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            window = QApplication::activeWindow();
        if (!window)
            window = Main();
        if (window && !testsupport::ScreenHasKeyboard(window))
            testsupport::ScreenGiveKeyboard(window);
    }
    testsupport::ScreenKey(key);
}

// The recordings the file panel lists (the day's, through the filters).
std::vector<FileGroupCopy> Listed() {
    return Main()->Search().PlayList();
}

// ---- bringing the program to a state through its controls -------------------------------------

void ShowFilePanel() {
    if (!Main()->GetFilePanel()->isVisible())
        Click(Top(CDlgTop::IDC_BTN_FILE));
    ASSERT_TRUE(Wait([] { return Main()->GetFilePanel()->isVisible(); }));
    // The panel's controls are off while a search runs.
    ASSERT_TRUE(Wait([] { return programtest::Settled(Main()); }));
}

bool ListsDay(const DateEntry& day) {
    if (!programtest::Settled(Main()))
        return false;
    const auto groups = Listed();
    if (groups.empty())
        return false;
    for (const FileGroupCopy& g : groups)
        if (g.group.start.wYear != day.year || g.group.start.wMonth != day.month ||
            g.group.start.wDay != day.day)
            return false;
    return true;
}

// The calendar's year and month cells are clicked until the grid shows the day's month, then
// the day itself. The calendar takes no click while the busy window shows (the search a click
// started): the operator clicks once it is gone.
void PickDay(const DateEntry& day) {
    ShowFilePanel();
    CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
    CCalendar* grid = calendar->GetCalendar();
    const auto yearCell = [&]() -> const YearCell* {
        for (const YearCell& year : calendar->GetYearCells()) {
            if (year.year == day.year)
                return &year;
        }
        return nullptr;
    };
    const auto settled = [] { return programtest::Settled(Main()); };
    if (grid->GetYear() != day.year) {
        ASSERT_NE(yearCell(), nullptr) << "the calendar has no year " << day.year;
        ASSERT_TRUE(Wait(settled));
        testsupport::ScreenClick(calendar, yearCell()->cell.center());
        ASSERT_TRUE(Wait([&] { return grid->GetYear() == day.year && settled(); }))
            << "the calendar did not move to " << day.year;
    }
    if (grid->GetMonth() != day.month) {
        ASSERT_NE(yearCell(), nullptr);
        const MonthCell* month = nullptr;
        for (const MonthCell& cell : yearCell()->months) {
            if (cell.month == day.month)
                month = &cell;
        }
        ASSERT_NE(month, nullptr) << "the calendar has no month " << day.month;
        ASSERT_TRUE(Wait(settled));
        testsupport::ScreenClick(calendar, month->cell.center());
    }
    ASSERT_TRUE(Wait([&] {
        return grid->GetYear() == day.year && grid->GetMonth() == day.month && settled();
    })) << "the calendar did not move to "
        << day.year << "-" << day.month;
    if (ListsDay(day))
        return;
    testsupport::ScreenClick(grid, grid->DayBox(day.day).center());
    ASSERT_TRUE(Wait([&] { return ListsDay(day); })) << "day " << day.day << " was not listed";
}

CCxTressloButton* PreviewButton(int id) {
    for (auto* button : Main()->GetPreview()->findChildren<CCxTressloButton*>()) {
        if (button->GetDlgCtrlID() == id)
            return button;
    }
    return nullptr;
}

// A press of `button` (a double click with `twice`) in the middle of preview cell `cell`, by
// the mouse where the screen shows the cell.
void PressCell(int cell, Qt::MouseButton button, bool twice) {
    CWndPreview* cellWindow = Main()->GetPreview()->Cell(cell);
    if (twice)
        testsupport::ScreenDoubleClick(cellWindow, cellWindow->rect().center(), button);
    else
        testsupport::ScreenClick(cellWindow, cellWindow->rect().center(), button);
}

// The first day is listed, its preview page holding `index` is shown, and the cell is double
// clicked: the recording plays.
void Play(int index) {
    PickDay(g_rig->days.at(0));
    CDlgPreview* preview = Main()->GetPreview();
    const int page = index / CDlgPreview::kPerPage + 1;
    for (int tries = 0; tries < 4 && preview->GetCurrentPage() != page; ++tries) {
        Click(PreviewButton(preview->GetCurrentPage() < page ? CDlgPreview::kNext
                                                             : CDlgPreview::kPrevious));
        Wait([&] { return preview->GetCurrentPage() == page; }, 5000);
    }
    ASSERT_EQ(preview->GetCurrentPage(), page);
    // The operator double-clicks once the page's pictures are there.
    Wait([&] { return !preview->IsBusy(); });
    PressCell(index % CDlgPreview::kPerPage, Qt::LeftButton, true);
    ASSERT_TRUE(Wait([&] {
        return Main()->GetVideoPanel()->isVisible() && Video()->IsPlayerOpen() &&
               Video()->GetCurrentIndex() == index;
    })) << "recording "
        << index << " did not open";
}

// A recording plays in the video panel, nine windows shown: any one when `index` is -1.
void EnsurePlaying(int index) {
    const bool open = Main()->GetVideoPanel()->isVisible() && Video()->IsPlayerOpen() &&
                      Video()->GetOpenChannelCount() == kChannels;
    if (!open || (index >= 0 && Video()->GetCurrentIndex() != index))
        Play(index < 0 ? kAnyRecording : index);
    if (Video()->GetLayout().VisibleCount() != kWindows)
        Click(Bar(CDlgCtrlBar::IDC_BTN_WND9));
    ASSERT_TRUE(Wait([] { return Video()->GetLayout().VisibleCount() == kWindows; }));
}

// Play goes on (unpaused) at normal speed.
void EnsureRunning() {
    EnsurePlaying();
    if (Video()->GetPlayer().IsPaused())
        Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
    ASSERT_TRUE(Wait([] { return !Video()->GetPlayer().IsPaused(); }));
}

// Recording `index` plays in nine windows, paused, as the operator holds it before acting on one
// of its files: play cannot move on to the next recording while a dialog of the action is open.
void HoldRecording(int index) {
    for (int tries = 0; tries < 3; ++tries) {
        EnsurePlaying(index);
        if (!Video()->GetPlayer().IsPaused())
            Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
        ASSERT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
        // Play may have reached the next recording just before the pause.
        if (Video()->GetCurrentIndex() == index && Video()->IsPlayerOpen())
            return;
    }
    FAIL() << "recording " << index << " could not be held";
}

bool Advances() {
    const int before = Video()->GetPlayer().GetPlayTime();
    return Wait([&] { return Video()->GetPlayer().GetPlayTime() > before + 200; }, 5000);
}

bool Halted() {
    QTest::qWait(300);
    const int before = Video()->GetPlayer().GetPlayTime();
    QTest::qWait(700);
    return Video()->GetPlayer().GetPlayTime() == before;
}

FileGroupCopy Shown() {
    FileGroupCopy shown{};
    EXPECT_TRUE(Video()->GetShownGroup(&shown));
    return shown;
}

QByteArray Digest(const QString& path) {
    return programtest::FileDigest(path);
}

// Right click in channel window `window` and choose the item of `command`.
bool ChooseInWindow(int window, int command, QStringList* items) {
    CWndVideo* wnd = Video()->GetChannelWnd(window);
    EXPECT_NE(wnd, nullptr);
    if (!wnd)
        return false;
    MenuChoice choice(QString(), command);
    QWidget* target = wnd->GetPictureWindow() && wnd->GetPictureWindow()->isVisible()
                          ? static_cast<QWidget*>(wnd->GetPictureWindow())
                          : wnd;
    testsupport::ScreenClick(target, target->rect().center(), Qt::RightButton);
    EXPECT_TRUE(choice.Wait(kRowWaitMs)) << "no menu opened in window " << window + 1;
    if (items)
        *items = choice.Items();
    return choice.Chosen();
}

// Clicks the system menu button and chooses the item of `command`.
bool ChooseInSystemMenu(int command, QStringList* items) {
    MenuChoice choice(QString(), command);
    Click(Top(CDlgTop::IDC_BTN_CONFIG));
    EXPECT_TRUE(choice.Wait(kRowWaitMs)) << "the system menu did not open";
    if (items)
        *items = choice.Items();
    return choice.Chosen();
}

// Opens the configuration dialog from the system menu and runs `work` in it; the work closes it.
void InConfig(const std::function<void(CConfigDlg*)>& work) {
    programtest::WhenShown<CConfigDlg> open([&](CConfigDlg* dialog) {
        work(dialog);
        EXPECT_TRUE(Wait([&] { return !dialog->isVisible(); }, 10000))
            << "the configuration dialog stays open";
    });
    EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_CONFIG));
    EXPECT_TRUE(open.Wait(kRowWaitMs)) << "the configuration dialog did not open";
}

// Closes a dialog as the operator does: a modal one with Escape; a modeless one with its title
// strip's close button, since Escape there is the program's own key (it asks to close the
// program).
void Dismiss(QWidget* dialog) {
    if (!dialog || !dialog->isVisible())
        return;
    QPointer<QWidget> open(dialog);
    if (dialog->isModal() || QApplication::activeModalWidget() == dialog) {
        if (testsupport::ScreenGiveKeyboard(dialog))
            testsupport::ScreenKey(Qt::Key_Escape);
    } else {
        auto* popup = qobject_cast<CDlgPopupBase*>(dialog);
        CCxButton* close =
            popup && popup->GetTitle() ? popup->GetTitle()->GetCloseButton() : nullptr;
        ASSERT_NE(close, nullptr) << dialog->metaObject()->className() << " has no close button";
        testsupport::ScreenClick(close);
    }
    EXPECT_TRUE(Wait([&] { return !open || !open->isVisible(); }, kRowWaitMs))
        << (open ? open->metaObject()->className() : "the dialog") << " did not close";
}

// The window belongs to the main window's (the X server's WM_TRANSIENT_FOR), so that a window
// manager keeps it above the main window.
void ExpectOwnedByMain(QWidget* window) {
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), Main()->windowHandle())
        << window->metaObject()->className() << " opens as a window of its own";
}

// The settings file's line `key=value` of the running program.
QString SettingLine(const char* key) {
    QFile file(CSetting::Instance()->GetSettingsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().startsWith(QByteArray(key) + '='))
            return QString::fromUtf8(line.trimmed());
    }
    return {};
}

// ---- what the operator meets: the screen, the engine's clock, the sound ------------------------

QImage ScreenNow() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32)
                  : QImage();
}

QImage AreaOf(const QImage& screen, const QWidget* widget) {
    if (!widget || !widget->isVisible())
        return {};
    const QRect area = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) & screen.rect();
    return area.isEmpty() ? QImage() : screen.copy(area);
}

QImage PictureIn(const QImage& screen, int window) {
    CWndVideo* wnd = Video()->GetChannelWnd(window);
    return wnd ? AreaOf(screen, wnd->GetPictureWindow()) : QImage();
}

namespace {

// The test pictures are made at this size and stretched to their windows.
constexpr int kPictureWidth = 352;
constexpr int kPictureHeight = 288;
// The cell row of the test picture (testing/clips/SyntheticPicture.h).
constexpr int kCell = 8;
constexpr int kCellOrigin = 4;
constexpr int kNumberBits = 16;
constexpr int kTagBits = 4;

// The mean grey of the pixels within `radius` of a point.
int GreyAround(const QImage& image, int x, int y, int radius) {
    int sum = 0;
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint at(x + dx, y + dy);
            if (!image.rect().contains(at))
                continue;
            sum += qGray(image.pixel(at));
            ++count;
        }
    return count ? sum / count : -1;
}

}  // namespace

PictureMarks ReadMarks(const QImage& picture) {
    const double sx = picture.width() / double(kPictureWidth);
    const double sy = picture.height() / double(kPictureHeight);
    if (picture.isNull() || sx < 0.5 || sy < 0.5)
        return {};
    int bits[kNumberBits + kTagBits];
    for (int i = 0; i < kNumberBits + kTagBits; ++i) {
        const double cx = kCellOrigin + i * kCell + kCell / 2.0;
        const double cy = kCellOrigin + kCell / 2.0;
        const int grey = GreyAround(picture, int(cx * sx), int(cy * sy),
                                    std::max(0, int(std::min(sx, sy) * 2) - 1));
        if (grey >= 0 && grey < 90)
            bits[i] = 0;
        else if (grey > 160)
            bits[i] = 1;
        else
            return {};
    }
    // Under the cells the picture's drifting background spans its whole range over 128 of
    // its columns: a dark window, whose cells all read as dark, shows no picture of frame 0.
    {
        const int row = int((kCellOrigin + kCell + 4) * sy);
        const int columns = std::min(picture.width(), int(128 * sx));
        if (row >= picture.height() || columns <= 0)
            return {};
        long sum = 0;
        for (int c = 0; c < columns; ++c)
            sum += qGray(picture.pixel(c, row));
        if (sum / columns < 70)
            return {};
    }
    PictureMarks marks;
    marks.frame = 0;
    marks.tag = 0;
    for (int i = 0; i < kNumberBits; ++i)
        marks.frame = (marks.frame << 1) | bits[i];
    for (int i = 0; i < kTagBits; ++i)
        marks.tag = (marks.tag << 1) | bits[kNumberBits + i];
    return marks;
}

double RampSlope(const QImage& picture) {
    if (picture.width() < 40 || picture.height() < 20)
        return 0;
    // Spans of a tenth of the width along rows from a tenth to nine tenths down: most hold the
    // ramp alone; those across its wrap, the moving block or the cells are outvoted.
    const int span = std::max(8, picture.width() / 10);
    std::vector<int> rises;
    for (int y = picture.height() / 10; y < picture.height() * 9 / 10; y += 4)
        for (int x = 0; x + span < picture.width(); x += 3)
            rises.push_back(qGreen(picture.pixel(x + span, y)) - qGreen(picture.pixel(x, y)));
    if (rises.empty())
        return 0;
    std::nth_element(rises.begin(), rises.begin() + long(rises.size() / 2), rises.end());
    return rises[rises.size() / 2] / double(span);
}

bool IsMirrorImage(const QImage& shown, const QImage& reference) {
    if (shown.isNull() || shown.size() != reference.size())
        return false;
    constexpr int kColumns = 16;
    constexpr int kRows = 12;
    const int w = shown.width() / kColumns;
    const int h = shown.height() / kRows;
    if (w < 2 || h < 2)
        return false;
    const auto mean = [&](const QImage& image, int column, int row, bool flipped) {
        long sum = 0;
        for (int y = row * h; y < (row + 1) * h; ++y)
            for (int x = column * w; x < (column + 1) * w; ++x)
                sum += qGray(image.pixel(flipped ? image.width() - 1 - x : x, y));
        return sum / double(w * h);
    };
    double difference = 0;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            difference +=
                std::abs(mean(shown, column, row, false) - mean(reference, column, row, true));
    return difference / (kRows * kColumns) < 8;
}

// Where the widget's top left corner is on the screen, as the X server has it. Under a window
// manager under load, Qt can keep the place a window had before the manager framed it.
static QPoint ScreenPlace(QWidget* widget) {
    testsupport::XWindowDriver x;
    QWidget* window = widget->window();
    int left = 0;
    int top = 0;
    Window child = 0;
    if (!x.IsOpen() || !window->windowHandle() ||
        !XTranslateCoordinates(x.Connection(), window->winId(), DefaultRootWindow(x.Connection()),
                               0, 0, &left, &top, &child))
        return widget->mapToGlobal(QPoint(0, 0));
    return QPoint(left, top) + widget->mapTo(window, QPoint(0, 0));
}

double ShownShare(const QImage& screen, QWidget* widget) {
    if (!widget || !widget->isVisible())
        return 0;
    const QImage own = widget->grab().toImage().convertToFormat(screen.format());
    const QPoint at = ScreenPlace(widget);
    long same = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QPoint on(at.x() + x, at.y() + y);
            same += screen.rect().contains(on) && screen.pixel(on) == own.pixel(x, y);
        }
    return own.isNull() ? 0 : same / double(own.width() * own.height());
}

bool Painted(const QImage& screen, QWidget* widget) {
    return ShownShare(screen, widget) > 0.9;
}

bool Viewable(QWidget* window, QRect* place) {
    testsupport::XWindowDriver x;
    XWindowAttributes attributes{};
    if (!x.IsOpen() || !window || !window->windowHandle() ||
        !XGetWindowAttributes(x.Connection(), window->winId(), &attributes))
        return false;
    if (place)
        *place = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
    return attributes.map_state == IsViewable;
}

bool WaitForScreen(const QString& shot, const std::function<bool(const QImage&)>& shows, int ms) {
    QElapsedTimer waited;
    waited.start();
    // Not a frame from before what the row did.
    testsupport::ScreenDrawn();
    QImage screen = ScreenNow();
    bool seen = shows(screen);
    while (!seen && waited.elapsed() < ms) {
        QTest::qWait(100);
        screen = ScreenNow();
        seen = shows(screen);
    }
    QDir().mkpath(QDir(testsupport::TestShotFolder()).filePath(QStringLiteral("acceptance")));
    EXPECT_FALSE(
        testsupport::SaveTestShot(screen, QStringLiteral("acceptance/%1").arg(shot)).isEmpty());
    return seen;
}

void ChoosePrinter(QPrintDialog* dialog, const QString& printer, int ms) {
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    ASSERT_NE(printers, nullptr) << "the print dialog has no printer list";
    int chosen = -1;
    for (int i = printers->count() - 1; i >= 0; --i) {
        if (printers->itemText(i).contains(printer))
            chosen = i;
    }
    ASSERT_GE(chosen, 0) << "the print dialog does not offer " << printer.toStdString();
    if (printers->currentIndex() == chosen)
        return;
    testsupport::ScreenClick(printers);
    QAbstractItemView* list = printers->view();
    ASSERT_TRUE(Wait([&] { return list->isVisible(); }, ms));
    testsupport::ScreenClick(list->viewport(),
                             list->visualRect(list->model()->index(chosen, 0)).center());
    EXPECT_TRUE(Wait([&] { return printers->currentIndex() == chosen; }, ms));
}

void TypePrintFile(QPrintDialog* dialog, const QString& pdf, int ms) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_NE(name, nullptr) << "the print dialog has no file name";
    testsupport::ScreenClick(name);
    testsupport::ScreenKey(Qt::Key_A, Qt::ControlModifier);
    testsupport::ScreenType(pdf);
    EXPECT_TRUE(Wait([&] { return name->text() == pdf; }, ms)) << name->text().toStdString();
}

bool PrintToPdfFile(QWidget* button, const QString& pdf, const QString& shot, int ms) {
    bool closed = false;
    programtest::WhenShown<QPrintDialog> printing([&](QPrintDialog* dialog) {
        QPointer<QPrintDialog> held(dialog);
        ChoosePrinter(dialog, QStringLiteral("PDF"), ms);
        TypePrintFile(dialog, pdf, ms);
        EXPECT_TRUE(WaitForScreen(
            shot, [&](const QImage& screen) { return Painted(screen, dialog); }, ms));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        testsupport::ScreenClick(buttons->button(QDialogButtonBox::Ok));
        closed = Wait([&] { return !held || !held->isVisible(); }, ms);
        if (!closed && held)
            testsupport::ScreenClick(buttons->button(QDialogButtonBox::Cancel));
    });
    testsupport::ScreenClick(button);
    const bool opened = printing.Wait(ms);
    EXPECT_TRUE(opened) << "no print dialog opened";
    EXPECT_TRUE(closed) << "the print dialog stayed open";
    return opened && closed;
}

bool PrintSheetToPdf(CDlgGetPicture* sheet, const QString& pdf, const QString& shot) {
    QFile::remove(pdf);
    // The print dialog's waits end well before a stuck dialog's guard closes it.
    constexpr int kInDialogMs = 20000;
    if (!PrintToPdfFile(sheet->Notes()->PrintButton(), pdf, shot, kInDialogMs))
        return false;
    const bool printed =
        Wait([&] { return QFileInfo(pdf).size() > 0 && !sheet->PrintWindow()->IsPrinting(); });
    EXPECT_TRUE(printed) << "no whole " << pdf.toStdString() << " was printed";
    return printed;
}

double MeasuredRate() {
    // A stretch of two seconds of the wall clock, within one recording and with the clock
    // running (it stands while the channels get ready after a change of speed).
    constexpr int kStretchMs = 2000;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!Advances())
            continue;
        const CAVPlayer& player = Video()->GetPlayer();
        const uint32_t open = Video()->GetOpenSerial();
        QElapsedTimer wall;
        const int from = player.GetPlayTime();
        wall.start();
        QTest::qWait(kStretchMs);
        const int to = player.GetPlayTime();
        const qint64 elapsed = wall.elapsed();
        if (Video()->GetOpenSerial() != open || to >= player.GetDuration() || to <= from)
            continue;
        return (to - from) / double(elapsed);
    }
    return 0;
}

void EnsureNormalSpeed() {
    for (int i = 0; i < 2 * AVPLAY_MAX_RATE_STEP && Video()->GetPlayRate() != 0; ++i)
        Click(Bar(Video()->GetPlayRate() > 0 ? CDlgCtrlBar::IDC_BTN_SLOW
                                             : CDlgCtrlBar::IDC_BTN_FAST));
    ASSERT_EQ(Video()->GetPlayRate(), 0);
}

qint64 SoundMark() {
    return QFileInfo(QString::fromStdString(g_rig->sound)).size();
}

std::vector<int16_t> SoundSince(qint64 mark, qint64 bytes) {
    const QString path = QString::fromStdString(g_rig->sound);
    const auto size = [&] { return QFileInfo(path).size(); };
    // The change the caller made reaches the sound output once the program has handled what
    // the input posted (a slider's or a key's message).
    QCoreApplication::sendPostedEvents();
    // The device writes whole pieces, each taken from the output just after the one before was
    // written: the first piece written from now on may have been taken before the change, the
    // ones after it were taken after it. So the sound is read from the second piece on.
    qint64 start = std::max(mark, size());
    int growths = 0;
    qint64 from = -1;
    const bool came = Wait([&] {
        const qint64 now = size();
        // A shorter file: the device was opened again since, and writes a new file.
        if (now < start) {
            start = 0;
            growths = 0;
        }
        if (now > start) {
            start = now;
            if (++growths == 2)
                from = now;
        }
        return from >= 0 && now >= from + bytes;
    });
    std::vector<int16_t> samples;
    if (!came)
        return samples;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from & ~qint64(1)))
        return samples;
    const QByteArray read = file.read(bytes);
    for (qsizetype i = 0; i + 1 < read.size(); i += 2)
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(read[i]) |
                                               (static_cast<uint8_t>(read[i + 1]) << 8)));
    return samples;
}

int SoundLevelSince(qint64 mark) {
    const std::vector<int16_t> samples = SoundSince(mark, 8192);
    if (samples.empty())
        return -1;
    int peak = 0;
    for (const int16_t sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    return peak;
}

}  // namespace acceptance

using namespace acceptance;

namespace {

// The exit code of a table that passed but for rows that skipped themselves (ctest's
// SKIP_RETURN_CODE of the tables).
constexpr int kTableSkipped = 77;

class Acceptance : public ::testing::TestWithParam<Row> {
protected:
    void TearDown() override {
        // Whatever the row left open (a failed row may leave a dialog) is closed as the
        // operator would, so the next row starts on the main window.
        for (int i = 0; i < 5; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            QWidget* popup = QApplication::activePopupWidget();
            if (!modal && !popup)
                break;
            QPointer<QWidget> open(popup ? popup : modal);
            // Escape closes a menu or a list, and a dialog that has the keyboard; what does not
            // close with it is closed.
            if (popup || (modal && testsupport::ScreenHasKeyboard(modal)))
                testsupport::ScreenKey(Qt::Key_Escape);
            if (!Wait([&] { return !open || !open->isVisible(); }, 5000) && open)
                open->close();
        }
        g_rig->answers.clear();
        // The windows a row closed leave their pixels until the program repaints what they
        // covered (a paused video within its 500 ms redraw): the screen is kept after that.
        QTest::qWait(600);
        const std::string name = GetParam().name;
        programtest::SaveTestShotOfScreen(
            QStringLiteral("acceptance/%1").arg(QString::fromStdString(name)));
    }
};

TEST_P(Acceptance, Row) {
    ASSERT_NE(Main(), nullptr) << "the program made no main window";
    SCOPED_TRACE(GetParam().effect);
    GetParam().act();
}

INSTANTIATE_TEST_SUITE_P(Operator, Acceptance, ::testing::ValuesIn(TableRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// ---- message boxes ----------------------------------------------------------------------------

// The row that runs now, as its screenshots are named; "end" after the table.
QString CurrentRowName() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return QStringLiteral("end");
    const QString name = QString::fromUtf8(test->name());
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// Answers the program's message boxes as the operator does: each box the program shows is
// looked at once it is on the screen and painted (its screenshot kept), then its button is
// clicked (or its key typed) for the next queued answer. The box runs in a nested event loop,
// so it is found by a timer of the program's own thread.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QObject* parent) : QObject(parent) {
        connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start(50);
    }

private:
    void Poll() {
        CDlgMsgTip* box = ShownWindow<CDlgMsgTip>();
        if (!box || m_busy) {
            m_box = nullptr;
            return;
        }
        // One round after the box shows exposed: it has painted by then.
        if (box != m_box) {
            m_box = box;
            m_exposedRounds = 0;
            return;
        }
        if (!box->windowHandle() || !box->windowHandle()->isExposed() || ++m_exposedRounds < 2)
            return;
        m_busy = true;
        Answer(box);
        m_busy = false;
        m_box = nullptr;
    }

    void Answer(CDlgMsgTip* box) {
        const QString text = box->GetText();
        const QString row = CurrentRowName();
        m_shots = row == m_row ? m_shots + 1 : 1;
        m_row = row;
        box->repaint();
        programtest::SaveTestShotOfScreen(
            QStringLiteral("acceptance/%1_box%2").arg(row).arg(m_shots));
        int answer = static_cast<int>(text == Text(11113) ? IDCANCEL : IDOK);
        if (!g_rig->answers.empty()) {
            answer = g_rig->answers.front();
            g_rig->answers.pop_front();
        }
        // The box's text counts as shown once it is answered, as the operator reads it first.
        g_rig->boxAreas.push_back(AreaOf(ScreenNow(), box));
        g_rig->boxes.push_back(text);
        if (answer == kPressEnter || answer == kPressEscape || answer == kPressSpace) {
            PressKey(box, answer == kPressEnter   ? Qt::Key_Return
                          : answer == kPressSpace ? Qt::Key_Space
                                                  : Qt::Key_Escape);
            return;
        }
        if (answer == kTabThenSpace) {
            if (testsupport::ScreenGiveKeyboard(box)) {
                testsupport::ScreenKey(Qt::Key_Tab);
                testsupport::ScreenKey(Qt::Key_Space);
            }
            return;
        }
        if (answer == kTitleClose) {
            testsupport::ScreenClick(box->GetTitle()->GetCloseButton());
            return;
        }
        QWidget* button = ButtonOf(box, answer);
        if (!button || !button->isVisible()) {
            ADD_FAILURE() << "the box \"" << text.toStdString() << "\" has no button for answer "
                          << answer;
            PressKey(box, Qt::Key_Escape);
            return;
        }
        testsupport::ScreenClick(button);
    }

    // The box's key, typed once the box has the keyboard.
    static void PressKey(CDlgMsgTip* box, Qt::Key key) {
        if (testsupport::ScreenGiveKeyboard(box))
            testsupport::ScreenKey(key);
    }

    // The button that gives `answer` in the box's style (OK and Yes are the same button).
    static QWidget* ButtonOf(CDlgMsgTip* box, int answer) {
        const bool yesNo = box->GetStyle() == 3 || box->GetStyle() == 4;
        switch (answer) {
            case IDOK:
                return yesNo ? nullptr : box->OkButton();
            case IDYES:
                return yesNo ? box->OkButton() : nullptr;
            case IDNO:
                return box->NoButton();
            case IDCANCEL:
                return box->CancelButton();
            default:
                return nullptr;
        }
    }

    QTimer m_poll;
    QPointer<CDlgMsgTip> m_box;
    int m_exposedRounds = 0;
    bool m_busy = false;
    QString m_row;
    int m_shots = 0;
};

// ---- start and end ----------------------------------------------------------------------------

// After the language row: the program started again as a process of its own on the same
// folder, with the language the row chose in its settings, and shows its main window. The
// process is this run's to end.
bool RestartedProgramCameUp() {
    const QString program =
        QFileInfo(QString::fromStdString(testsupport::BinDir() + "korvane")).canonicalFilePath();
    // It is started on the folder open at the end of the table.
    std::vector<qint64> started;
    QString folder;
    const bool found = testsupport::WaitFor(
        [&] {
            started = testsupport::ProcessesWhose("cmdline", [&](const QList<QByteArray>& parts) {
                if (parts.size() < 2 || QFile::decodeName(parts[0]) != program)
                    return false;
                folder = QFile::decodeName(parts[1]);
                return true;
            });
            return started.size() == 1;
        },
        kWaitMs);
    if (!found) {
        fprintf(stderr, "Config_Language_Restart: the program did not start again\n");
        return false;
    }
    if (!folder.startsWith(QString::fromStdString(g_rig->home))) {
        fprintf(stderr, "Config_Language_Restart: the program started again on %s\n",
                qPrintable(folder));
        ::kill(static_cast<pid_t>(started.front()), SIGKILL);
        return false;
    }
    testsupport::XWindowDriver x;
    const bool shown =
        x.IsOpen() &&
        testsupport::WaitFor([&] { return x.Area(x.MainWindowOf(started.front())) > 800L * 600L; },
                             kWaitMs);
    if (shown) {
        // Let it paint, then keep the screen as the operator sees the program come back.
        QThread::msleep(1500);
        const char* shots = std::getenv("KORVANE_TEST_SHOTS");
        if (shots)
            std::system(("import -window root '" + std::string(shots) +
                         "/acceptance/Config_Language_Restart_started.png' 2>/dev/null")
                            .c_str());
    }
    // The program of the rows below takes the single-instance lock only once this one has
    // let it go; before, it would hand its folder over to a process that is dying.
    ::kill(static_cast<pid_t>(started.front()), SIGKILL);
    if (!testsupport::WaitFor([&] { return testsupport::ProcessEnded(started.front()); },
                              kWaitMs)) {
        fprintf(stderr, "Config_Language_Restart: the started program did not end\n");
        return false;
    }
    if (!shown) {
        fprintf(stderr, "Config_Language_Restart: the started program showed no main window\n");
        return false;
    }
    // The settings the program left for the new process hold the chosen language.
    const QString language = SettingLine("LANG");
    CSetting::Release();
    if (language != g_rig->language) {
        fprintf(stderr, "Config_Language_Restart: the settings say %s after the restart, not %s\n",
                qPrintable(language), qPrintable(g_rig->language));
        return false;
    }
    return true;
}

// Runs the table once the program's window shows the start tree, then closes the program with
// its close button, answered yes.
void RunTable() {
    // Lives as long as the program's application object.
    new BoxAnswerer(qApp);
    QTimer::singleShot(0, [] {
        CTressloDlg* main = Main();
        if (main) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(main, kWaitMs));
            CWndCalendar* calendar = main->GetFilePanel()->GetCalendar();
            Wait([&] { return programtest::Settled(main) && calendar->GetDates() == g_rig->days; });
        }
        g_rig->result = RunRowsOfThisStart();
        g_rig->finished = true;
        // The language row closed the program to start again; otherwise it is closed here.
        if ((g_rig->restarting || g_rig->closedByRow) && (!Main() || !Main()->isVisible()))
            return;
        if (Main())
            g_rig->answers = {IDOK};
        programtest::CloseProgram(Main(), kWaitMs);
    });
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // A dialog or menu left open holds its row no longer than the watchdog lets it.
    testing::UnitTest::GetInstance()->listeners().Append(
        new testsupport::RowWatchdog(QStringLiteral("acceptance")));
    testsupport::TempDir home;
    Rig rig;
    g_rig = &rig;
    rig.home = home.path();
    rig.recorder = home.file("recorder");
    rig.other = home.file("other");
    rig.out = home.file("out");
    // The sound device writes what it receives to a file, where the rows read its loudness.
    rig.sound = home.file("sound.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", rig.sound.c_str(), 1);
    QDir().mkpath(QString::fromStdString(rig.out));
    programtest::UseHome(rig.home);
    // Before any thread starts: the mounts of the drive row are the table's alone.
    rig.ownMounts = unshare(CLONE_NEWNS) == 0 &&
                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    // Nine channels, one file each, fourteen recordings of 20 s a day on three days across a new
    // year (twelve plain and two alarm ones, so the preview has two pages), and one more day a
    // month later with a recording every five hours from midnight.
    std::string error;
    const std::vector<std::string> common{"--format", "cedar", "--channels",     "9",
                                          "--length", "20",    "--alarm-length", "20",
                                          "--fps",    "10",    "--out",          rig.recorder};
    std::vector<std::string> first = common;
    first.insert(first.end(), {"--days", "3", "--first-day", "2024-12-30", "--recordings", "12",
                               "--alarms", "2"});
    std::vector<std::string> later = common;
    later.insert(later.end(),
                 {"--days", "1", "--first-day", "2025-02-03", "--every", "300", "--alarms", "0"});
    if (!programtest::MakeTree(first, &error) || !programtest::MakeTree(later, &error) ||
        !programtest::MakeTree(
            {"--format", "cedar", "--days", "1", "--first-day", "2023-06-01", "--recordings", "2",
             "--alarms", "0", "--length", "4", "--out", rig.other},
            &error)) {
        fprintf(stderr, "mkrec failed: %s\n", error.c_str());
        return 1;
    }
    rig.days = programtest::DayFolders(rig.recorder);
    // Nothing in the table may hang the run: past the limit the process ends with a message.
    std::mutex lock;
    std::condition_variable done;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (!done.wait_for(hold, std::chrono::seconds(540), [&] { return rig.finished.load(); })) {
            const auto* test = testing::UnitTest::GetInstance()->current_test_info();
            fprintf(stderr, "the acceptance table did not end in time (at %s)\n",
                    test ? test->name() : "start-up");
            fflush(stderr);
            _exit(4);
        }
    });
    qAddPreRoutine(&RunTable);
    const int code = programtest::RunMainRoutine(rig.recorder);
    {
        std::lock_guard<std::mutex> hold(lock);
        rig.finished = true;
    }
    done.notify_all();
    watchdog.join();
    if (rig.restarting && !RestartedProgramCameUp())
        return 5;
    if (rig.restarting)
        RunRestartedRows(rig.recorder);
    if (rig.result != 0)
        return rig.result;
    if (code != 0) {
        fprintf(stderr, "the program ended with %d\n", code);
        return code;
    }
    // A row that could not run here makes the table count as skipped, not passed; a failure
    // (above) wins over a skip.
    const int skipped = SkippedRows();
    if (skipped > 0) {
        fprintf(stderr, "%d row(s) of the table skipped, the others passed\n", skipped);
        return kTableSkipped;
    }
    return 0;
}

// ---- pictures held still, layouts and full screen on the screen --------------------------------

namespace acceptance {

// Every visible window's test picture can be read on the screen.
bool AllPicturesShown(const QImage& screen) {
    for (int w = 0; w < kWindows; ++w) {
        if (Video()->GetChannelWnd(w)->isVisible() && ReadMarks(PictureIn(screen, w)).frame < 0)
            return false;
    }
    return true;
}

// Play in nine windows, paused, with every window's picture on the screen: pictures that stand
// still, for the rows that compare them. The screen of that moment.
QImage HoldPictures() {
    EnsureRunning();
    Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
    EXPECT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
    // A picture due as play halted may still come: the pictures stand once two looks, a
    // redraw apart, find the same ones.
    QImage screen;
    EXPECT_TRUE(Wait([&] {
        const QImage first = ScreenNow();
        if (!AllPicturesShown(first))
            return false;
        QTest::qWait(kRedrawMs);
        screen = ScreenNow();
        for (int w = 0; w < kWindows; ++w) {
            if (ReadMarks(PictureIn(first, w)).frame != ReadMarks(PictureIn(screen, w)).frame)
                return false;
        }
        return true;
    })) << "the windows show no still test pictures";
    return screen;
}

// The tag of each window's picture on the screen (-1 where none can be read).
std::array<int, kWindows> TagsShown(const QImage& screen) {
    std::array<int, kWindows> tags{};
    for (int w = 0; w < kWindows; ++w)
        tags[size_t(w)] = ReadMarks(PictureIn(screen, w)).tag;
    return tags;
}

// The part of the screen the visible channel windows' pictures cover (0 to 1).
double PicturesCover(const QImage& screen) {
    QRegion covered;
    for (int w = 0; w < kWindows; ++w) {
        CWndView* picture = Video()->GetChannelWnd(w)->GetPictureWindow();
        if (picture->isVisible())
            covered += QRect(picture->mapToGlobal(QPoint(0, 0)), picture->size()) & screen.rect();
    }
    long area = 0;
    for (const QRect& r : covered)
        area += long(r.width()) * r.height();
    return area / double(screen.width() * screen.height());
}

// The screen shows the windows `shown` alone, each over its share of the video area without
// overlapping another, each with the picture it showed before (`tags`, read in nine windows).
bool ShowsLayout(const QImage& screen, const std::vector<int>& shown,
                 const std::array<int, kWindows>& tags) {
    const double share = Video()->width() * double(Video()->height() - CDlgVideo::kCtrlBarSpace) /
                         double(shown.size());
    std::vector<QRect> places;
    for (int w = 0; w < kWindows; ++w) {
        const bool wanted = std::find(shown.begin(), shown.end(), w) != shown.end();
        CWndVideo* wnd = Video()->GetChannelWnd(w);
        if (wnd->isVisible() != wanted)
            return false;
        if (!wanted)
            continue;
        CWndView* picture = wnd->GetPictureWindow();
        const QRect place(picture->mapToGlobal(QPoint(0, 0)), picture->size());
        const double area = double(place.width()) * place.height();
        if (area < share * 0.6 || area > share * 1.05)
            return false;
        for (const QRect& other : places) {
            if (other.intersects(place))
                return false;
        }
        places.push_back(place);
        if (ReadMarks(PictureIn(screen, w)).tag != tags[size_t(w)])
            return false;
    }
    return true;
}

// Full screen: the pictures, each readable, cover most of the screen (the control bar the
// rest), the window's top bar gone.
bool CoversScreen(const QImage& screen) {
    return PicturesCover(screen) > 0.8 && AllPicturesShown(screen) &&
           !Main()->GetTopBar()->isVisible();
}

// The window again: its top bar painted on the screen as it paints itself, the pictures inside it.
bool ShowsWindowAgain(const QImage& screen) {
    return Painted(screen, Main()->GetTopBar()) && PicturesCover(screen) < 0.6 &&
           AllPicturesShown(screen);
}

void ClickCheckBox(QTreeWidget* list, int row) {
    QTreeWidgetItem* item = list->topLevelItem(row);
    ASSERT_NE(item, nullptr);
    list->scrollToItem(item);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    option.rect.setWidth(list->columnWidth(0));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text(0);
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    testsupport::ScreenClick(list->viewport(), box.center());
}

void MoveAside(CDlgPopupBase* popup, QWidget* control) {
    ASSERT_TRUE(popup && popup->GetTitle() && control);
    QPoint popupAt;
    QPoint controlAt;
    ASSERT_TRUE(testsupport::ScreenPoint(popup, QPoint(0, 0), &popupAt));
    ASSERT_TRUE(testsupport::ScreenPoint(control, QPoint(0, 0), &controlAt));
    const QRect place(popupAt, popup->size());
    const QRect covered(controlAt, control->size());
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    int dy = covered.bottom() + 8 - place.top();
    if (place.bottom() + dy >= screenHeight)
        dy = covered.top() - 8 - place.bottom();
    CWndPopoTitle* title = popup->GetTitle();
    const QPoint grip(title->width() / 3, title->height() / 2);
    testsupport::ScreenDrag(title, grip, grip + QPoint(0, dy));
    EXPECT_TRUE(Wait([&] { return testsupport::ScreenShows(control); }))
        << "the dialog still covers " << control->metaObject()->className();
}

// ---- which recording plays -----------------------------------------------------------------

int EngineRecording() {
    PlayInfo info{};
    if (!Video()->GetPlayer().GetFileInfo(&info))
        return -1;
    const DateEntry& day = g_rig->days.at(0);
    if (info.start.wYear != day.year || info.start.wMonth != day.month ||
        info.start.wDay != day.day)
        return -1;
    const int second =
        info.start.wHour * 3600 + info.start.wMinute * 60 + info.start.wSecond - kFirstStartSecond;
    return second >= 0 && second % kSlotSeconds == 0 ? second / kSlotSeconds : -1;
}

bool PicturesShownBeside(const QImage& screen, QWidget* over) {
    const QRect covered(over->mapToGlobal(QPoint(0, 0)), over->size());
    for (int w = 0; w < kWindows; ++w) {
        CWndView* picture = Video()->GetChannelWnd(w)->GetPictureWindow();
        if (!picture->isVisible() ||
            covered.intersects(QRect(picture->mapToGlobal(QPoint(0, 0)), picture->size())))
            continue;
        if (ReadMarks(PictureIn(screen, w)).frame < 0)
            return false;
    }
    return true;
}

}  // namespace acceptance

// ---- texts on the screen, and the program started again -----------------------------------

namespace acceptance {

namespace {

// How the screen's pixel stands to a text of `ink` on `background`: 1 the text's colour, 0
// the background, -1 between the two or another colour altogether.
int Classify(QRgb pixel, QRgb background, QRgb ink) {
    const double d[3] = {double(qRed(ink)) - qRed(background),
                         double(qGreen(ink)) - qGreen(background),
                         double(qBlue(ink)) - qBlue(background)};
    const double p[3] = {double(qRed(pixel)) - qRed(background),
                         double(qGreen(pixel)) - qGreen(background),
                         double(qBlue(pixel)) - qBlue(background)};
    const double length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (length < 40 * 40)
        return -1;  // the text could not be told from this background
    const double share = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length;
    double off = 0;
    for (int i = 0; i < 3; ++i) {
        const double rest = p[i] - share * d[i];
        off += rest * rest;
    }
    if (off > 40 * 40)
        return -1;
    if (share < 0.25)
        return 0;
    if (share > 0.75)
        return 1;
    return -1;
}

constexpr char kRestartedPrefix[] = "Restarted_";
bool g_restartedRun = false;
int g_firstResult = 0;
int g_skipped = 0;

bool HasRestartedRows() {
    const std::vector<Row> rows = TableRows();
    return std::any_of(rows.begin(), rows.end(),
                       [](const Row& row) { return row.name.rfind(kRestartedPrefix, 0) == 0; });
}

}  // namespace

bool ShowsText(const QImage& screen, const QWidget* widget, const QString& text, const QFont& font,
               const QColor& colour) {
    const QImage area = AreaOf(screen, widget).convertToFormat(QImage::Format_RGB32);
    if (area.isNull() || text.isEmpty())
        return false;
    // The text as a painter draws it, black on white: each pixel's share of the strokes.
    const QFontMetrics metrics(font);
    QImage drawn(metrics.horizontalAdvance(text) + 8, metrics.height() + 8, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(4, 4 + metrics.ascent(), text);
    }
    struct Cell {
        int x;
        int y;
        int ink;
    };
    std::vector<Cell> ink;
    std::vector<Cell> clear;
    QRect inked;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qGray(drawn.pixel(x, y)) < 250)
                inked |= QRect(x, y, 1, 1);
    if (inked.isEmpty())
        return false;
    for (int y = inked.top(); y <= inked.bottom(); ++y)
        for (int x = inked.left(); x <= inked.right(); ++x) {
            const int share = 255 - qGray(drawn.pixel(x, y));
            if (share > 191)
                ink.push_back({x - inked.left(), y - inked.top(), 1});
            else if (share < 64)
                clear.push_back({x - inked.left(), y - inked.top(), 0});
        }
    // The strokes first: they tell a place apart soonest.
    std::vector<Cell> cells = ink;
    cells.insert(cells.end(), clear.begin(), clear.end());
    // Each row's background is its commonest colour.
    std::vector<QRgb> backgrounds(size_t(area.height()));
    for (int y = 0; y < area.height(); ++y) {
        std::map<QRgb, int> counts;
        for (int x = 0; x < area.width(); ++x)
            ++counts[area.pixel(x, y) & 0xFFFFFF];
        backgrounds[size_t(y)] =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
    }
    std::vector<int8_t> seen(size_t(area.width()) * size_t(area.height()));
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            seen[size_t(y) * size_t(area.width()) + size_t(x)] = static_cast<int8_t>(
                Classify(area.pixel(x, y), backgrounds[size_t(y)], colour.rgb()));
    // The same text drawn the same way matches to the pixel; a few pixels of a stroke's edge
    // may be read either way.
    const int allowed = std::max(1, int(ink.size()) / 50);
    for (int top = 0; top + inked.height() <= area.height(); ++top)
        for (int left = 0; left + inked.width() <= area.width(); ++left) {
            int same = 0;
            int other = 0;
            for (const Cell& cell : cells) {
                const int8_t s =
                    seen[size_t(top + cell.y) * size_t(area.width()) + size_t(left + cell.x)];
                if (s < 0)
                    continue;
                if (s == cell.ink)
                    ++same;
                else if (++other > allowed)
                    break;
            }
            if (other <= allowed && same >= int(cells.size()) * 7 / 10)
                return true;
        }
    return false;
}

bool InRestartedRun() {
    return g_restartedRun;
}

int RunRowsOfThisStart() {
    // The filter given on the command line: its patterns, then those it leaves out after '-'.
    const std::string given = testing::GTEST_FLAG(filter);
    const size_t dash = given.find('-');
    const std::string wanted = given.substr(0, dash);
    const std::string left = dash == std::string::npos ? std::string() : given.substr(dash + 1);
    const std::string restarted = std::string("*/") + kRestartedPrefix + "*";
    testing::GTEST_FLAG(filter) = g_restartedRun
                                      ? restarted + (left.empty() ? std::string() : "-" + left)
                                      : (wanted.empty() ? std::string("*") : wanted) + "-" +
                                            (left.empty() ? std::string() : left + ":") + restarted;
    const int result = RUN_ALL_TESTS();
    testing::GTEST_FLAG(filter) = given;
    g_skipped += testing::UnitTest::GetInstance()->skipped_test_count();
    if (!g_restartedRun)
        g_firstResult = result;
    return g_firstResult != 0 ? g_firstResult : result;
}

void RunRestartedRows(const std::string& folder) {
    if (!HasRestartedRows())
        return;
    g_restartedRun = true;
    g_rig->finished = false;
    // The settings were let go when the program closed: they and the program's read-only
    // files are the built program's again.
    programtest::UseHome(g_rig->home);
    std::mutex lock;
    std::condition_variable done;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (!done.wait_for(hold, std::chrono::seconds(300),
                           [&] { return g_rig->finished.load(); })) {
            fprintf(stderr, "the restarted program's rows did not end in time\n");
            fflush(stderr);
            _exit(4);
        }
    });
    const int code = programtest::RunMainRoutine(folder);
    {
        std::lock_guard<std::mutex> hold(lock);
        g_rig->finished = true;
    }
    done.notify_all();
    watchdog.join();
    if (g_rig->result == 0 && code != 0) {
        fprintf(stderr, "the restarted program ended with %d\n", code);
        g_rig->result = code;
    }
}

int SkippedRows() {
    return g_skipped;
}

// ---- another recorder tree ------------------------------------------------------------------

void ListTree(const std::string& tree) {
    ShowFilePanel();
    const auto days = programtest::DayFolders(tree);
    CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
    if (calendar->GetDates() == days)
        return;
    FileDialogAnswer answer(QString::fromStdString(tree));
    Click(FilterControl(CDlgFileType::IDC_BROWSE));
    ASSERT_TRUE(answer.Wait(kRowWaitMs)) << "no folder dialog was answered";
    ASSERT_TRUE(Wait([&] { return programtest::Settled(Main()) && calendar->GetDates() == days; }))
        << tree << " was not listed";
}

void HoldFirstOf(const std::string& tree) {
    const auto holds = [&] {
        FileGroupCopy shown{};
        return Main()->GetVideoPanel()->isVisible() && Video()->IsPlayerOpen() &&
               Video()->GetShownGroup(&shown) &&
               PathOf(shown.group, 0).startsWith(QString::fromStdString(tree));
    };
    if (!holds()) {
        ListTree(tree);
        if (::testing::Test::HasFatalFailure())
            return;
        PickDay(programtest::DayFolders(tree).at(0));
        Wait([] { return !Main()->GetPreview()->IsBusy(); });
        PressCell(0, Qt::LeftButton, true);
        ASSERT_TRUE(Wait(holds)) << "the first recording of " << tree << " did not open";
    }
    if (!Video()->GetPlayer().IsPaused())
        Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
    ASSERT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
}

}  // namespace acceptance
