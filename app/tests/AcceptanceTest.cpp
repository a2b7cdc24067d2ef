// The operator's acceptance table of the window's bars, the file panel, the record menu, the
// dialogs and the language restart (see AcceptanceTable.h for how a table runs).

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AboutDlg.h"
#include "AcceptanceTable.h"
#include "AppMessageBox.h"
#include "Calendar.h"
#include "ConfigDlg.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgConvertBatch.h"
#include "DlgCtrlBar.h"
#include "DlgFileType.h"
#include "DlgGetPicture.h"
#include "DlgPanelFile.h"
#include "DlgPanelVideo.h"
#include "DlgPreview.h"
#include "DlgPrintNotes.h"
#include "DlgStautsWndSetup.h"
#include "DlgTop.h"
#include "DlgUserMgr.h"
#include "DlgVideo.h"
#include "GPSExport.h"
#include "IniFile.h"
#include "ProcessWatch.h"
#include "QtTestSupport.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "Setting.h"
#include "StaticProgress.h"
#include "TestSupport.h"
#include "TressloApp.h"
#include "TressloDlg.h"
#include "WndCalendar.h"
#include "WndChannelRecord.h"
#include "WndImg.h"
#include "WndPreview.h"
#include "WndVideo.h"
#include "WndView.h"
#include "XWindowDriver.h"

using namespace acceptance;

namespace {

// ---- what the tree holds and what the screen shows of it ---------------------------------------

// The recordings of a day as the tree holds them: the moments their files are named after
// ("...-YYMMDD-HHMMSS-..."), each once, in time order.
std::vector<QDateTime> TreeRecordings(const DateEntry& day,
                                      const std::string& tree = g_rig->recorder) {
    // Day folders are named year, month and day with zero padding, so month 4 and day 7 give
    // "-04-07" at the end of the folder name; a day with no folder yields an empty list, since
    // QDir lists nothing for a missing path.
    const QString folder =
        QDir(QString::fromStdString(tree))
            .filePath(QString::asprintf("%04d-%02d-%02d", day.year, day.month, day.day));
    // Each channel of one recording has its own file named after the same moment, so one start can
    // come from several files; the find below keeps one entry per recording.
    std::vector<QDateTime> starts;
    // Only plain files are read, so subfolders under the day folder never add a start.
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        // The name is cut at every dash: field 1 holds the date as yyMMdd and field 2 the time as
        // HHmmss; any later fields are ignored.
        const QStringList parts = name.split(QLatin1Char('-'));
        // Names with fewer than two dashes have no date and time fields and are skipped rather
        // than read out of range.
        if (parts.size() < 3)
            continue;
        // The two-digit year is widened by prefixing "20", so a field like "yyMMdd" is read with
        // the four-digit pattern "yyyyMMdd"; a field that is not a date or time gives an invalid
        // QDate or QTime.
        const QDateTime start(
            QDate::fromString(QStringLiteral("20") + parts[1], QStringLiteral("yyyyMMdd")),
            QTime::fromString(parts[2], QStringLiteral("HHmmss")));
        // An invalid date or time makes the QDateTime invalid, which drops files whose fields are
        // not numbers; the linear search is enough for the few recordings of one day.
        if (start.isValid() && std::find(starts.begin(), starts.end(), start) == starts.end())
            starts.push_back(start);
    }
    // Sorting gives the time order that tests index by position, for example the last entry as the
    // day's last recording.
    std::sort(starts.begin(), starts.end());
    // Callers compare these values with EngineRecording(), so both carry whole seconds and no time
    // zone beyond the local default.
    return starts;
}

// The start of the recording the engine has open, as its file information gives it; invalid
// while none is open.
QDateTime EngineRecording() {
    // Zero-initialised, so a partial fill by the player leaves the remaining date fields at zero
    // rather than garbage.
    PlayInfo info{};
    // When the player reports no file, the default QDateTime is returned; its isValid() is false
    // and it compares unequal to every start from TreeRecordings().
    if (!Video()->GetPlayer().GetFileInfo(&info))
        return {};
    // The player's start fields are split into year, month, day, hour, minute and second;
    // milliseconds are left out so the value matches the second-resolution starts read from file
    // names.
    return QDateTime(QDate(info.start.wYear, info.start.wMonth, info.start.wDay),
                     QTime(info.start.wHour, info.start.wMinute, info.start.wSecond));
}

// The marks of the test picture channel window `window` shows on the screen: -1 each when it
// shows none (an empty window's dark background reads as frame 0 of tag 0, but has no ramp).
PictureMarks MarksShown(const QImage& screen, int window) {
    // PictureIn cuts out the picture of that channel window from the full screen image.
    const QImage picture = PictureIn(screen, window);
    // A slope above 0.1 is taken as proof that the test picture's ramp is shown; below it the
    // default PictureMarks is returned, whose fields are -1 as the comment above says.
    return RampSlope(picture) > 0.1 ? ReadMarks(picture) : PictureMarks{};
}

// The frame number of the first channel window's test picture on the screen (-1 for none).
int FrameShown(const QImage& screen) {
    // Only window 0 is read; rows that need another window call MarksShown with its index.
    return MarksShown(screen, 0).frame;
}

// A preview cell as the screen shows it: its picture above and its text lines below (the
// lowest three tenths of the cell).
QImage CellLines(const QImage& screen, int cell) {
    // Cell indexes run 0 to kPerPage - 1 across the current page.
    CWndPreview* window = Main()->GetPreview()->Cell(cell);
    // AreaOf gives a null image when the cell cannot be cut from the screen, and the null is
    // passed on unchanged.
    const QImage area = AreaOf(screen, window);
    // With a cell 100 pixels high, top is 71, so the lines span rows 71 to 99 and the picture rows
    // above stay out of the comparison.
    const int top = window->height() * 7 / 10 + 1;
    // The height is taken from the area, so the cut ends at the area's bottom even if the area and
    // the window differ in height.
    return area.isNull() ? area : area.copy(0, top, area.width(), area.height() - top);
}

// The picture part of a cell: rows from the top up to one row short of seven tenths, so a
// 100-pixel cell gives rows 0 to 68, leaving a gap of two rows before the text lines start at 71;
// null when the cell is not on the screen.
QImage CellPicture(const QImage& screen, int cell) {
    CWndPreview* window = Main()->GetPreview()->Cell(cell);
    const QImage area = AreaOf(screen, window);
    return area.isNull() ? area : area.copy(0, 0, area.width(), window->height() * 7 / 10 - 1);
}

using PageLines = std::array<QImage, CDlgPreview::kPerPage>;

// The text lines of the page's eight cells on the screen; none while the program's busy window
// shows (a search or the pictures of a new list under way).
PageLines PageOnScreen(const QImage& screen) {
    // Default QImages are null, so a page taken while the program is busy holds only nulls, and
    // PageShows and ShowsRecordings reject it.
    PageLines page;
    // Reading while busy would compare half-drawn cells; returning nulls makes WaitForScreen try
    // again on a later screen.
    if (!programtest::Settled(Main()))
        return page;
    // Every cell is cut from the same screen image, so all eight lines belong to one moment.
    for (int cell = 0; cell < CDlgPreview::kPerPage; ++cell)
        page[size_t(cell)] = CellLines(screen, cell);
    return page;
}

// The page shows, cell by cell, the lines `before` showed in cell `from[i]`, or the lines of a
// cell that shows no recording (`empty`) where `from[i]` is -1.
bool PageShows(const PageLines& now, const PageLines& before, const std::vector<int>& from,
               const QImage& empty) {
    // from may be shorter than the page: every cell past its end is expected to show the empty
    // lines.
    for (size_t cell = 0; cell < now.size(); ++cell) {
        // For example from = {0, 1, 3, 4} expects cell 2 to show what cell 3 showed before, and
        // cells 4 to 7 to show empty.
        const int source = cell < from.size() ? from[cell] : -1;
        // A null cell always fails, so a page read while busy never passes; comparison is pixel
        // for pixel via QImage equality.
        if (now[cell].isNull() || now[cell] != (source < 0 ? empty : before[size_t(source)]))
            return false;
    }
    return true;
}

// The page shows `count` recordings, each cell's lines its own, then cells alike that show
// none; the lines of such a cell in `empty` when there is one.
bool ShowsRecordings(const PageLines& page, int count, QImage* empty = nullptr) {
    // Each pair of cells is checked: two cells must be identical exactly when both lie at or past
    // count, so recordings show distinct lines and the empty cells match each other.
    for (int a = 0; a < CDlgPreview::kPerPage; ++a) {
        // A null cell means the page was not readable (busy or off screen), which fails the check.
        if (page[size_t(a)].isNull())
            return false;
        // With count 6, cells 6 and 7 must be equal and every other pair must differ; with count 8
        // all eight must differ, which relies on each recording's lines being unique.
        for (int b = a + 1; b < CDlgPreview::kPerPage; ++b) {
            const bool alike = page[size_t(a)] == page[size_t(b)];
            // alike must equal "both are empty cells"; any mismatch, such as two recordings with
            // equal lines or an empty cell different from another empty one, fails.
            if (alike != (a >= count && b >= count))
                return false;
        }
    }
    // The empty lines are only stored when at least one empty cell exists; with a full page *empty
    // stays as it was.
    if (empty && count < CDlgPreview::kPerPage)
        *empty = page.back();
    return true;
}

// The share of an image's pixels in `colour` (within a few levels).
double ShareOf(const QImage& image, QColor colour) {
    // A null image has no pixels and is counted as holding none of the colour, which also avoids
    // dividing by zero.
    if (image.isNull())
        return 0;
    // long keeps the count safe for large images, where width times height could exceed an int's
    // range in the sum.
    long hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // pixel() reads each pixel in the image's own format converted to QRgb, so images of
            // any format work, at the cost of speed.
            const QRgb pixel = image.pixel(x, y);
            // Each channel must lie within 7 levels of the wanted value, which absorbs small
            // differences from scaling or antialiasing.
            hits += std::abs(qRed(pixel) - colour.red()) < 8 &&
                    std::abs(qGreen(pixel) - colour.green()) < 8 &&
                    std::abs(qBlue(pixel) - colour.blue()) < 8;
        }
    // The quotient is a fraction between 0 and 1; for example 30 hits in a 100 by 60 area give
    // 0.005.
    return hits / double(image.width() * image.height());
}

// Lines written in the alarm colour (red) are the lines of an alarm recording.
bool AlarmLines(const QImage& lines) {
    // The threshold is small because text covers little of a line area: in a 200 by 30 area it
    // asks for more than 12 red pixels.
    return ShareOf(lines, QColor(255, 0, 0)) > 0.002;
}

// The grid of the calendar on the screen shows `month` of `year`: Sunday-first columns, the
// first of the month under its weekday in the first row (a month that begins on a Sunday
// begins in the second row), each day the tree holds recordings on drawn marked (the shown
// one emphasised), every other day on the grid's plain background.
bool GridShows(const QImage& screen, int year, int month, int shownDay,
               const std::vector<DateEntry>& recorded = g_rig->days) {
    // The grid is the day grid inside the calendar of the file panel; its screen area is compared
    // pixel by pixel below.
    CCalendar* grid = Main()->GetFilePanel()->GetCalendar()->GetCalendar();
    // A grid not on the screen gives a null area, which fails the check.
    const QImage area = AreaOf(screen, grid);
    const QDate first(year, month, 1);
    // An invalid month (such as month 0 or 13) makes first invalid, and the check fails rather
    // than drawing a grid for it.
    if (area.isNull() || !first.isValid())
        return false;
    // Qt numbers Monday 1 to Sunday 7, so modulo 7 puts Sunday at 0; a month starting on Wednesday
    // gets offset 3, one starting on Sunday gets 7 and so begins in the second row.
    const int offset = first.dayOfWeek() % 7 == 0 ? 7 : first.dayOfWeek() % 7;
    const QColor marked(0, 255, 255);    // 0xFFFF00 as a COLORREF
    const QColor emphasised(255, 0, 0);  // 0x0000FF
    // Days without recordings must be exactly white; the colours are compared for equality, not
    // within a tolerance.
    const QColor plain(255, 255, 255);
    // Only days of the shown month are checked; boxes of neighbouring months' days are not looked
    // at.
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        // place counts boxes row by row from the grid's top left; day 10 of a month with offset 3
        // gives place 12.
        const int place = offset + day - 1;
        // Place 12 lies in column 5 and row 1, so its box starts at x = 8 + 22 * 5 = 118 and y =
        // 26 + 20 = 46, and is 22 by 20 pixels.
        const QRect box(8 + 22 * (place % 7), 26 + 20 * (place / 7), 22, 20);
        // recorded defaults to the rig's days; rows that show another tree pass that tree's days
        // instead.
        const bool marks = std::find(recorded.begin(), recorded.end(),
                                     DateEntry{year, month, day}) != recorded.end();
        // The shown day is only emphasised when it has recordings; an unrecorded shownDay is
        // expected on the plain background.
        const QColor wanted = !marks ? plain : day == shownDay ? emphasised : marked;
        // The box's left column and bottom row lie beside its number.
        for (const QPoint& at : {box.topLeft() + QPoint(1, 1), box.bottomLeft() + QPoint(1, -1),
                                 box.bottomRight() + QPoint(-1, -1)}) {
            // A probe outside the area fails instead of reading out of range; a probe of the wrong
            // colour fails the whole grid.
            if (!area.rect().contains(at) || QColor(area.pixel(at)) != wanted)
                return false;
        }
    }
    return true;
}

// The calendar's year or month cell of `year` (and `month`, when not 0) is clicked.
void ClickCalendarCell(int year, int month) {
    // The calendar holds a cell for each year, and each year cell a list of month cells, with
    // their rectangles in the calendar's coordinates.
    CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
    // The first year cell matching year decides the click; later cells of the same year are never
    // reached.
    for (const YearCell& cell : calendar->GetYearCells()) {
        if (cell.year != year)
            continue;
        // Month 0 asks for the year cell itself.
        if (month == 0) {
            // The click goes through the X server at the cell's centre, as the operator's mouse
            // would.
            testsupport::ScreenClick(calendar, cell.cell.center());
            return;
        }
        // A year without a cell for month leads on to the next year cell and then to the failure
        // below.
        for (const MonthCell& monthCell : cell.months) {
            if (monthCell.month == month) {
                testsupport::ScreenClick(calendar, monthCell.cell.center());
                return;
            }
        }
    }
    // ADD_FAILURE marks the row failed but lets it continue, so the waits that follow fail with
    // their own messages.
    ADD_FAILURE() << "the calendar has no cell for " << year << "-" << month;
}

// The first page of the day's recordings shown, its pictures made.
void ShowFirstPage(const DateEntry& day) {
    // PickDay is expected to leave the day listed; the page may then be on any page number.
    PickDay(day);
    CDlgPreview* preview = Main()->GetPreview();
    // Clicking First only when needed avoids an extra redraw when the page is already 1.
    if (preview->GetCurrentPage() != 1)
        Click(PreviewButton(CDlgPreview::kFirst));
    // ASSERT in a void helper returns from this helper only; the calling row goes on, so its later
    // checks still run and report.
    ASSERT_TRUE(Wait([&] { return preview->GetCurrentPage() == 1 && !preview->IsBusy(); }));
    // The first cell chosen, as the page starts: a double click elsewhere chose another.
    testsupport::ScreenClick(preview->Cell(0));
}

// The files of the tree named after the recording that starts at `start`, sorted.
QStringList FilesOf(const QDateTime& start) {
    // The moment is bounded by dashes so that it matches the whole date and time fields of a name
    // and never digits inside another field.
    const QString moment = start.toString(QStringLiteral("-yyMMdd-HHmmss-"));
    QStringList files;
    // The digests map holds each file of the tree under its path; only the path is used here.
    for (const auto& file : programtest::TreeDigests(QString::fromStdString(g_rig->recorder))) {
        if (QFileInfo(file.first).fileName().contains(moment))
            files << file.first;
    }
    // Sorted so the list can be compared with QStringList equality, as ExpectTreeLost does with
    // ChangedSince's sorted gone list.
    files.sort();
    return files;
}

// ---- a folder dropped on the window, as a file manager drops it ----------------------------

// A file manager's drag and drop, made on the X server with the drag-and-drop protocol (XDND):
// a window of the test's own holds the dragged paths as "text/uri-list"; the drag enters the
// window the screen shows under a point, moves there and is dropped, and the test's window
// hands the paths over when the target asks for them. It runs on a thread with a connection of
// its own, so that the program's event loop goes on meanwhile.
class XdndDrop {
public:
    // Each URL is percent-encoded and ends with CR LF, the line end the text/uri-list format uses.
    XdndDrop(QPoint at, const QList<QUrl>& urls) {
        QByteArray list;
        for (const QUrl& url : urls)
            list += url.toEncoded() + "\r\n";
        // list is captured by value, so the thread holds its own copy; at is captured by value
        // too. The thread starts in the constructor body, after every member has been initialised.
        m_thread = std::thread([this, at, list] { Run(at, list); });
    }
    // Stopping and joining here means a drop object never outlives its thread; the loop sees
    // m_stop within about 5 ms between polls.
    ~XdndDrop() {
        // Set before join so a thread still waiting for an answer leaves its loop instead of
        // running out the 30 seconds.
        m_stop = true;
        m_thread.join();
    }
    XdndDrop(const XdndDrop&) = delete;
    XdndDrop& operator=(const XdndDrop&) = delete;

    // True once the target said it took the drop (waits at most `ms`); what went wrong in
    // Failure() otherwise.
    bool Wait(int ms) {
        // qWaitFor runs the program's event loop while waiting, which is what lets the program's
        // window answer the drag on the test's thread; a drop that ended with a failure text
        // returns false.
        return QTest::qWaitFor([this] { return m_ended.load(); }, ms) && m_failure.empty();
    }
    // m_failure is only read after m_ended was seen true; the thread writes it before setting the
    // flag and never again, so the read sees the final text.
    std::string Failure() const { return m_ended ? m_failure : std::string("no answer"); }

private:
    void Run(QPoint at, const QByteArray& list) {
        // A connection of its own: Xlib connections are not shared with Qt's, and blocking calls
        // here do not stall the program's event loop.
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            End("no X display");
            return;
        }
        // Drag always ends through End(), so m_ended is set on every path.
        Drag(display, at, list);
        XCloseDisplay(display);
    }

    void End(const std::string& failure) {
        // The text is stored before the flag so that a reader that sees m_ended true also sees the
        // text.
        m_failure = failure;
        m_ended = true;
    }

    void Drag(Display* display, QPoint at, const QByteArray& list) {
        // Coordinates are taken in the root window, so at must be a global screen point.
        const Window root = DefaultRootWindow(display);
        // Interning with only_if_exists False creates the atom if the server does not yet know it.
        const auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
        const Atom aware = atom("XdndAware");
        const Atom selection = atom("XdndSelection");
        const Atom uriList = atom("text/uri-list");
        const Atom copy = atom("XdndActionCopy");
        // The target: the first window with XdndAware on the way down to the point.
        Window target = 0;
        long version = 0;
        // Each step asks which child of parent contains the point and descends into it, stopping
        // at the first window that carries XdndAware; the top-level frame or the program's window
        // is found this way.
        for (Window parent = root, child = 0; !target; parent = child) {
            int x = 0;
            int y = 0;
            // When the point lies in no child, child is 0 and the walk ends without a target.
            if (!XTranslateCoordinates(display, root, parent, at.x(), at.y(), &x, &y, &child) ||
                !child)
                break;
            // XdndAware holds one atom-typed value, the XDND version the window speaks; a window
            // without the property returns an empty list.
            const std::vector<unsigned long> versions =
                testsupport::LongProperty(display, child, aware, XA_ATOM, 1);
            if (versions.size() == 1) {
                target = child;
                // The version used is the lower of the target's and 5, the highest this source
                // speaks.
                version = std::min(5L, static_cast<long>(versions.front()));
            }
        }
        if (!target) {
            End("no window takes drops there");
            return;
        }
        // A 1 by 1 window just off the screen, never mapped: it owns the selection, receives the
        // target's requests and names the source in every message.
        const Window source = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
        // Property changes on this window are asked for so that the next change brings a server
        // timestamp.
        XSelectInput(display, source, PropertyChangeMask);
        // The server's time, from a change of the window's own property.
        XChangeProperty(display, source, atom("KORVANE_TEST_TIME"), XA_STRING, 8, PropModeReplace,
                        nullptr, 0);
        // XWindowEvent blocks until the PropertyNotify of the change above arrives; its time is
        // the server's current time.
        XEvent event{};
        XWindowEvent(display, source, PropertyChangeMask, &event);
        const Time time = event.xproperty.time;
        // The selection owner must be set with a real time, since the target asks for the data
        // with the time sent in the messages below.
        XSetSelectionOwner(display, selection, source, time);
        // Every XDND message carries the source window in data.l[0]; the four other longs depend
        // on the message.
        const auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
            XEvent client{};
            client.xclient.type = ClientMessage;
            client.xclient.window = target;
            client.xclient.message_type = atom(message);
            client.xclient.format = 32;
            client.xclient.data.l[0] = static_cast<long>(source);
            client.xclient.data.l[1] = l1;
            client.xclient.data.l[2] = l2;
            client.xclient.data.l[3] = l3;
            client.xclient.data.l[4] = l4;
            // An empty event mask delivers the message to the client that created the target
            // window.
            XSendEvent(display, target, False, NoEventMask, &client);
            XFlush(display);
        };
        // The version goes into the top byte of l[1]; bit 0 stays clear, meaning the types are the
        // ones in l[2] to l[4], here text/uri-list alone.
        send("XdndEnter", version << 24, static_cast<long>(uriList), 0, 0);
        // The position packs root x in the high 16 bits and y in the low: (300, 200) gives 300 *
        // 65536 + 200 = 19661000; the time and the copy action follow.
        send("XdndPosition", 0, (at.x() << 16) | at.y(), static_cast<long>(time),
             static_cast<long>(copy));
        bool dropped = false;
        QElapsedTimer waited;
        waited.start();
        // Polling XPending with short sleeps, instead of blocking in XNextEvent, lets the
        // destructor's m_stop end the loop; after 30 seconds the drag is given up.
        while (!m_stop && waited.elapsed() < 30000) {
            if (!XPending(display)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            XNextEvent(display, &event);
            // The target converts XdndSelection to read the paths; every request is answered, as
            // the selection protocol requires.
            if (event.type == SelectionRequest) {
                // The target asks for the paths.
                const XSelectionRequestEvent& request = event.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.time = request.time;
                // Property 0 (None) in the reply tells the requestor that the conversion was
                // refused; it stays so for any target other than text/uri-list.
                reply.xselection.property = 0;
                if (request.target == uriList) {
                    // A requestor that names no property gets the data in the property named after
                    // the target.
                    const Atom property = request.property ? request.property : request.target;
                    // The paths are written as 8-bit data of type text/uri-list on the requestor's
                    // own window, then the reply names that property.
                    XChangeProperty(
                        display, request.requestor, property, uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.constData()), int(list.size()));
                    reply.xselection.property = property;
                }
                XSendEvent(display, request.requestor, False, NoEventMask, &reply);
                XFlush(display);
            } else if (event.type == ClientMessage &&
                       event.xclient.message_type == atom("XdndStatus")) {
                // Bit 0 of l[1] is the target's acceptance; a refusal ends the drag with XdndLeave
                // so the target drops its drag state.
                if (!(event.xclient.data.l[1] & 1)) {
                    send("XdndLeave", 0, 0, 0, 0);
                    End("the window refused the drag");
                    return;
                }
                // Only the first accepting status sends the drop; the target may send more status
                // messages, which are then ignored.
                if (!dropped) {
                    dropped = true;
                    send("XdndDrop", 0, static_cast<long>(time), 0, 0);
                }
            } else if (event.type == ClientMessage &&
                       event.xclient.message_type == atom("XdndFinished")) {
                // Before version 5 XdndFinished carries no acceptance bit, so it counts as
                // success; from version 5 bit 0 of l[1] must be set.
                End(version < 5 || (event.xclient.data.l[1] & 1) ? std::string()
                                                                 : "the drop was not taken");
                return;
            }
        }
        // Reached on timeout or when stopped: whether the drop was sent tells a drag without
        // answer from a drop that never finished.
        End(dropped ? "the drop was not finished" : "the window did not answer the drag");
    }

    // Declared first, but only assigned in the constructor body, so the thread never sees members
    // before they are initialised.
    std::thread m_thread;
    // Written by the test's thread in the destructor and read by the drag thread, hence atomic.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    // Written only by the drag thread before m_ended is set.
    std::string m_failure;
};

// Rows of the top bar and the system menu; each row's lambda runs in the program's GUI thread and
// drives the window through clicks and screen reads.
void TopBarRows(std::vector<Row>* rows) {
    // Each row has a name, the behaviour it checks, and a lambda that acts and checks.
    rows->push_back(
        {"TopBar_VideoTab",
         "the screen shows the video page (its control bar) where the file page was", [] {
             // The file page must be shown first so the calendar's area can be taken as the
             // picture to differ from.
             ShowFilePanel();
             CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
             QImage filePage;
             // The calendar's pixels are kept from the screen on which the file panel is painted,
             // so the later comparison has a settled picture.
             ASSERT_TRUE(WaitForScreen("TopBar_VideoTab_file", [&](const QImage& screen) {
                 filePage = AreaOf(screen, calendar);
                 return Painted(screen, Main()->GetFilePanel());
             }));
             // The calendar's place in global coordinates is kept before the switch; after it, the
             // calendar may be hidden, so its place must be known beforehand.
             const QRect calendarPlace(calendar->mapToGlobal(QPoint(0, 0)), calendar->size());
             Click(Top(CDlgTop::IDC_BTN_VIDEO));
             // The video page counts as shown when its control bar is painted and the pixels where
             // the calendar was now differ.
             EXPECT_TRUE(WaitForScreen("TopBar_VideoTab_video", [&](const QImage& screen) {
                 return Painted(screen, Video()->GetCtrlBar()) &&
                        screen.copy(calendarPlace) != filePage;
             })) << "the screen does not show the video page";
         }});
    rows->push_back(
        {"TopBar_FileTab",
         "the screen shows the file page (calendar, filters, pictures) where the video page was",
         [] {
             // Starts from the video page whatever page the previous row left.
             Click(Top(CDlgTop::IDC_BTN_VIDEO));
             QImage bar;
             ASSERT_TRUE(WaitForScreen("TopBar_FileTab_video", [&](const QImage& screen) {
                 bar = AreaOf(screen, Video()->GetCtrlBar());
                 return Painted(screen, Video()->GetCtrlBar());
             }));
             // Kept before the switch, since the bar's geometry is not used once it is hidden.
             const QRect barPlace(Video()->GetCtrlBar()->mapToGlobal(QPoint(0, 0)),
                                  Video()->GetCtrlBar()->size());
             Click(Top(CDlgTop::IDC_BTN_FILE));
             EXPECT_TRUE(WaitForScreen("TopBar_FileTab_file", [&](const QImage& screen) {
                 return Painted(screen, Main()->GetFilePanel()) && screen.copy(barPlace) != bar;
             })) << "the screen does not show the file page";
         }});
    rows->push_back(
        {"SystemMenu_Configuration", "the configuration dialog opens over the window", [] {
             // The handler is set up before the menu choice so it is in place when the dialog
             // shows; it checks and closes the dialog itself.
             programtest::WhenShown<CConfigDlg> open([](CConfigDlg* dialog) {
                 // The X server gives it the keys (Qt's own flag may come later).
                 EXPECT_TRUE(Wait([&] { return testsupport::ScreenHasKeyboard(dialog); }))
                     << "the dialog does not have the keyboard";
                 EXPECT_TRUE(
                     WaitForScreen("SystemMenu_Configuration_open",
                                   [&](const QImage& screen) { return Painted(screen, dialog); }))
                     << "the dialog is not on the screen";
                 // Dismiss closes the dialog so the next row starts with the main window alone.
                 Dismiss(dialog);
             });
             EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_CONFIG));
             // Fails when the handler never ran within the row's wait, that is, when the dialog
             // did not show.
             EXPECT_TRUE(open.Wait(kRowWaitMs));
         }});
    rows->push_back(
        {"SystemMenu_StatusWindowSetup", "the status window setup opens", [] {
             EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_STATUS_SETUP));
             // Set inside the wait's predicate, so it holds the window once the predicate is true.
             CDlgStautsWndSetup* setup = nullptr;
             EXPECT_TRUE(
                 Wait([&] { return (setup = ShownWindow<CDlgStautsWndSetup>()) != nullptr; }));
             // Without the setup window nothing below could run, so the row stops here.
             ASSERT_NE(setup, nullptr);
             EXPECT_TRUE(WaitForScreen(
                 "SystemMenu_StatusWindowSetup_open",
                 [&](const QImage& screen) { return Viewable(setup) && Painted(screen, setup); }))
                 << "the setup is not on the screen";
             // Escape would reach the main window, which closes on it: the setup's own button.
             Click(setup->OkButton());
             EXPECT_TRUE(Wait([&] { return !Viewable(setup); })) << "the setup stays on the screen";
         }});
    rows->push_back(
        {"SystemMenu_About",
         "the about box shows the version the program was built as and its rights line on the "
         "screen; its OK button closes it",
         [] {
             // The box's texts are checked inside the handler, while the box is open.
             programtest::WhenShown<CAboutDlg> open([](CAboutDlg* about) {
                 // reads builds a screen predicate: the box is viewable, painted, and the label's
                 // text appears drawn in the label's own font and text colour.
                 const auto reads = [&](QLabel* label, const QString& text) {
                     return [=](const QImage& screen) {
                         return Viewable(about) && Painted(screen, about) &&
                                ShowsText(screen, label, text, label->font(),
                                          label->palette().color(QPalette::WindowText));
                     };
                 };
                 // The version is the build's version macro, compared as drawn on the screen, not
                 // only as the label's text.
                 EXPECT_TRUE(WaitForScreen(
                     "SystemMenu_About_open",
                     reads(about->VersionLabel(), QStringLiteral(KORVANE_TEST_VERSION))))
                     << "the about box does not show the version " << KORVANE_TEST_VERSION;
                 EXPECT_TRUE(WaitForScreen("SystemMenu_About_rights",
                                           reads(about->RightsLabel(), Text(10203))))
                     << "the about box does not show its rights line";
                 // Closing with the box's own button checks that button as well.
                 Click(about->OkButton());
                 EXPECT_TRUE(Wait([&] { return !Viewable(about); }))
                     << "the about box stays on the screen";
             });
             EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_ABOUT));
             EXPECT_TRUE(open.Wait(kRowWaitMs)) << "the about box did not open";
             // The box must leave without taking the main window with it.
             EXPECT_TRUE(Viewable(Main())) << "the program's window left with the about box";
         }});
    // Unreachable on purpose: user management is an administrator's item, and with no log-in
    // the operator is never an administrator, so the menu does not offer it.
    rows->push_back({"SystemMenu_UserManagement_Unreachable",
                     "the system menu offers no user management without a log-in", [] {
                         // The menu's item texts are collected so their absence and count can be
                         // checked.
                         QStringList items;
                         // Choosing returns false when the menu has no item for that command.
                         EXPECT_FALSE(ChooseInSystemMenu(CDlgTop::ID_MENU_USERS, &items));
                         EXPECT_FALSE(items.contains(Text(20106)));
                         // The menu offers exactly three items in this run.
                         EXPECT_EQ(items.size(), 3);
                     }});
    // Minimising is the window manager's work: without one nothing on the X server changes, so
    // the minimise button's row runs in the table under a window manager (AcceptanceWindowManager).
    rows->push_back(
        {"TopBar_Restore",
         "the window gets a smaller place on the screen and the button the other picture; "
         "pressed again, the window fills the screen",
         [] {
             // The available area is the screen without any reserved parts; a maximised window
             // must fill it exactly.
             const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
             // The button's picture while the window fills the screen, to tell the other picture
             // from it after the click.
             const QImage filling = AreaOf(ScreenNow(), Top(CDlgTop::IDC_BTN_REPOSITION));
             Click(Top(CDlgTop::IDC_BTN_REPOSITION));
             QRect place;
             // The window must become smaller in both width and height than the area; place
             // receives its geometry.
             EXPECT_TRUE(Wait([&] {
                 return Viewable(Main(), &place) && place.width() < area.width() &&
                        place.height() < area.height();
             })) << "the window still fills the screen";
             // The smaller window must still lie wholly inside the available area.
             EXPECT_TRUE(area.contains(place)) << "the restored window leaves the screen";
             // The button shows the other picture.
             EXPECT_TRUE(WaitForScreen("TopBar_Restore_restored", [&](const QImage& shown) {
                 return Painted(shown, Main()) &&
                        AreaOf(shown, Top(CDlgTop::IDC_BTN_REPOSITION)) != filling;
             }));
             // A second click restores the filling state, which later rows rely on.
             Click(Top(CDlgTop::IDC_BTN_REPOSITION));
             // Equality, not containment: the window must cover the area exactly.
             EXPECT_TRUE(Wait([&] { return Viewable(Main(), &place) && place == area; }))
                 << "the window does not fill the screen again";
             // The button must show its first picture again, pixel for pixel.
             EXPECT_TRUE(WaitForScreen("TopBar_Restore_maximised", [&](const QImage& shown) {
                 return Painted(shown, Main()) &&
                        AreaOf(shown, Top(CDlgTop::IDC_BTN_REPOSITION)) == filling;
             }));
         }});
    rows->push_back({"TopBar_Close_Cancelled",
                     "the close button asks first; answered Cancel, the program goes on", [] {
                         // boxes records the texts of the message boxes the program showed; the
                         // count before the click tells a new one from old ones.
                         const size_t boxes = g_rig->boxes.size();
                         // The queued answer is given to the next box the program shows.
                         g_rig->answers.push_back(IDCANCEL);
                         Click(Top(CDlgTop::IDC_BTN_CLOSE));
                         // Up to 10 seconds for the question; without it the check of its text
                         // would read an old box.
                         ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }, 10000));
                         EXPECT_EQ(g_rig->boxes.back(), Text(11113));
                         // Nothing may follow: the window stays on the X server.
                         QTest::qWait(kQuietMs);
                         EXPECT_TRUE(Viewable(Main())) << "the window left the screen";
                     }});
}

void FilePanelRows(std::vector<Row>* rows) {
    // Rows of the calendar, the filters, dropped folders and the preview page of the file panel.
    rows->push_back({"Calendar_Day", "a click on a marked day lists that day's recordings", [] {
                         // The first day is shown first so that clicking the second day changes
                         // the list.
                         PickDay(g_rig->days.at(0));
                         const DateEntry second = g_rig->days.at(1);
                         CCalendar* grid = Main()->GetFilePanel()->GetCalendar()->GetCalendar();
                         // The day's box is found in the grid as it shows the first day's month,
                         // so this row relies on the second day lying in that month.
                         testsupport::ScreenClick(grid, grid->DayBox(second.day).center());
                         EXPECT_TRUE(Wait([&] { return ListsDay(second); }));
                         // kPerDay recordings are listed for the day.
                         EXPECT_EQ(Listed().size(), size_t(kPerDay));
                     }});
    rows->push_back(
        {"Calendar_YearMove",
         "a click on another year shows, in the grid, its first month with recordings and that "
         "month's first recorded day chosen",
         [] {
             // Starting on the first day, the third day must lie in another year for the click to
             // move.
             PickDay(g_rig->days.at(0));
             const DateEntry next = g_rig->days.at(2);
             ASSERT_NE(next.year, g_rig->days.at(0).year);
             // Month 0 clicks the year cell rather than a month cell.
             ClickCalendarCell(next.year, 0);
             EXPECT_TRUE(WaitForScreen("Calendar_YearMove_grid",
                                       [&](const QImage& screen) {
                                           // The grid must show the third day's month with that
                                           // day emphasised, taken from the screen.
                                           return GridShows(screen, next.year, next.month,
                                                            next.day);
                                       }))
                 << "the grid does not show " << next.year << "-" << next.month;
         }});
    rows->push_back(
        {"Calendar_MonthMove",
         "a click on another month shows, in the grid, that month with its recorded day "
         "chosen, and the page lists that day's recordings",
         [] {
             // Starting on the third day, the fourth must lie in another month of a year with a
             // cell in the calendar.
             PickDay(g_rig->days.at(2));
             const DateEntry later = g_rig->days.at(3);
             ASSERT_NE(later.month, g_rig->days.at(2).month);
             ClickCalendarCell(later.year, later.month);
             EXPECT_TRUE(WaitForScreen("Calendar_MonthMove_grid",
                                       [&](const QImage& screen) {
                                           return GridShows(screen, later.year, later.month,
                                                            later.day);
                                       }))
                 << "the grid does not show " << later.year << "-" << later.month;
             // The count comes from the tree's files, not from the program, so the page is checked
             // against the recordings actually stored.
             const int recordings = int(TreeRecordings(later).size());
             EXPECT_TRUE(WaitForScreen("Calendar_MonthMove_page",
                                       [&](const QImage& screen) {
                                           // The page must show that many distinct recordings and
                                           // the rest empty.
                                           return ShowsRecordings(PageOnScreen(screen), recordings);
                                       }))
                 << "the page does not show the day's " << recordings << " recordings";
         }});
    rows->push_back(
        {"Filter_Query",
         "the query lists what the filters ask: an hour left out takes its recording off the "
         "page, the plain kind unticked leaves the alarm recordings alone; asked for all "
         "again, the page is as before",
         [] {
             // The later day holds a recording every five hours from midnight, on one page.
             const DateEntry later = g_rig->days.at(3);
             // At least three recordings are needed so the removed one (index 2) is not the last
             // and cells after it must move up.
             const auto starts = TreeRecordings(later);
             ASSERT_GE(starts.size(), 3u);
             ShowFirstPage(later);
             // all keeps the lines of the full page, and empty the lines of a cell without a
             // recording.
             PageLines all;
             QImage empty;
             ASSERT_TRUE(WaitForScreen("Filter_Query_day", [&](const QImage& screen) {
                 all = PageOnScreen(screen);
                 return Painted(screen, Main()->GetPreview()) &&
                        ShowsRecordings(all, int(starts.size()), &empty);
             })) << "the page does not show the day's recordings";
             // The third recording is left out; kept lists every other index, so {0, 1, 3, ...}.
             const int left = 2;
             std::vector<int> kept;
             for (int i = 0; i < int(starts.size()); ++i) {
                 if (i != left)
                     kept.push_back(i);
             }
             // Each hour button stands for two hours: a recording at 10 o'clock falls on button
             // IDC_HOUR_FIRST + 5, which also covers 11.
             Click(FilterControl(CDlgFileType::IDC_HOUR_FIRST + starts[left].time().hour() / 2));
             // The filters only take effect when the query is run.
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(WaitForScreen("Filter_Query_hour",
                                       [&](const QImage& screen) {
                                           // The page must show the kept recordings moved up in
                                           // order, then empty cells.
                                           return PageShows(PageOnScreen(screen), all, kept, empty);
                                       }))
                 << "the page does not show the day without the recording of "
                 << starts[left].time().hour() << " o'clock";
             // All hours again, then a query, must give back exactly the full page.
             Click(FilterControl(CDlgFileType::IDC_ALL_HOURS));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(WaitForScreen("Filter_Query_allHours", [&](const QImage& screen) {
                 return PageOnScreen(screen) == all;
             }));
             // The first day: twelve plain recordings and two alarm ones, all on its first
             // page; the plain kind unticked leaves the two.
             ShowFirstPage(g_rig->days.at(0));
             // first keeps the day's first page; alarms the indexes of its cells drawn in the
             // alarm colour.
             PageLines first;
             std::vector<int> alarms;
             ASSERT_TRUE(WaitForScreen("Filter_Query_firstDay",
                                       [&](const QImage& screen) {
                                           first = PageOnScreen(screen);
                                           // Cleared on every try so a screen read during a redraw
                                           // does not leave stale indexes.
                                           alarms.clear();
                                           for (int cell = 0; cell < CDlgPreview::kPerPage;
                                                ++cell) {
                                               if (AlarmLines(first[size_t(cell)]))
                                                   alarms.push_back(cell);
                                           }
                                           // The first page must be full, with exactly kAlarms
                                           // cells in the alarm colour.
                                           return Painted(screen, Main()->GetPreview()) &&
                                                  ShowsRecordings(first, CDlgPreview::kPerPage) &&
                                                  alarms.size() == size_t(kAlarms);
                                       }))
                 << "the first page does not show the day's " << kAlarms << " alarm recordings";
             // Stops the row when the alarm cells were not found, since alarms[1] is read below.
             ASSERT_EQ(alarms.size(), size_t(kAlarms));
             // The plain kind's box toggles on each click, so it is clicked once here and once
             // again to restore.
             Click(FilterControl(CDlgFileType::IDC_KIND_PLAIN));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             // The first cell is drawn chosen: its lines are read by their colour.
             EXPECT_TRUE(WaitForScreen("Filter_Query_alarms", [&](const QImage& screen) {
                 const PageLines page = PageOnScreen(screen);
                 // Cell 0 is drawn chosen, so its lines differ from the first page and are only
                 // checked by colour; cell 1 must match the second alarm cell's former lines, and
                 // every other cell must be empty.
                 return AlarmLines(page[0]) && page[1] == first[size_t(alarms[1])] &&
                        std::all_of(page.begin() + 2, page.end(),
                                    [&](const QImage& lines) { return lines == empty; });
             })) << "the page does not show the two alarm recordings alone";
             // Clicking the plain kind again ticks it, so the query lists every kind as before.
             Click(FilterControl(CDlgFileType::IDC_KIND_PLAIN));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(WaitForScreen("Filter_Query_allKinds", [&](const QImage& screen) {
                 return PageOnScreen(screen) == first;
             }));
         }});
    rows->push_back(
        {"Filter_AlarmKind", "with only alarm recordings ticked, the query lists the alarms alone",
         [] {
             // The first day holds the kAlarms alarm recordings checked below.
             PickDay(g_rig->days.at(0));
             // The row is labelled with the recording's kind.
             auto* label = qobject_cast<QLabel*>(FilterControl(CDlgFileType::IDC_STATIC_ALARM));
             ASSERT_NE(label, nullptr);
             EXPECT_EQ(label->text(), Text(10154));
             // Unticking plain leaves only alarm recordings ticked.
             Click(FilterControl(CDlgFileType::IDC_KIND_PLAIN));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             // The list must settle first; then it holds exactly kAlarms groups, each with a
             // nonzero event flag.
             const bool alarms = Wait([] {
                 if (!programtest::Settled(Main()))
                     return false;
                 const auto groups = Listed();
                 return groups.size() == size_t(kAlarms) &&
                        std::all_of(groups.begin(), groups.end(),
                                    [](const FileGroupCopy& g) { return g.group.eventFlag != 0; });
             });
             // Lists the count on failure to show what was listed instead.
             EXPECT_TRUE(alarms) << "listed " << Listed().size();
             EXPECT_TRUE(WaitForScreen("Filter_AlarmKind_alarms", [](const QImage& screen) {
                 return Painted(screen, Main()->GetFilePanel());
             }));
             // The second click ticks plain again so the day's full list returns for the next
             // rows.
             Click(FilterControl(CDlgFileType::IDC_KIND_PLAIN));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(Wait(
                 [] { return ListsDay(g_rig->days.at(0)) && Listed().size() == size_t(kPerDay); }));
         }});
    rows->push_back(
        {"Filter_HourButton", "a click on an hour button leaves that hour out of the next query",
         [] {
             // The later day holds a recording every five hours from midnight.
             PickDay(g_rig->days.at(3));
             // The full list before the filter, to compare its size after the hour is left out.
             const auto all = Listed();
             ASSERT_GE(all.size(), 3u);
             // The second recording's hour; with recordings every five hours from midnight this is
             // 5, on button IDC_HOUR_FIRST + 2.
             const int hour = all.at(1).group.start.wHour;
             // Each button stands for two hours.
             Click(FilterControl(CDlgFileType::IDC_HOUR_FIRST + hour / 2));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             // A group is outside the left-out button when its two-hour slot differs: hour 5 gives
             // slot 2, so hours 4 and 5 are left out.
             const auto outside = [&](const FileGroupCopy& g) {
                 return g.group.start.wHour / 2 != hour / 2;
             };
             EXPECT_TRUE(Wait([&] {
                 const auto groups = Listed();
                 // Exactly one recording leaves the list, and none of those left falls in the
                 // slot.
                 return programtest::Settled(Main()) && groups.size() == all.size() - 1 &&
                        std::all_of(groups.begin(), groups.end(), outside);
             })) << "listed "
                 << Listed().size();
             EXPECT_TRUE(WaitForScreen("Filter_HourButton_hour", [](const QImage& screen) {
                 return Painted(screen, Main()->GetFilePanel());
             }));
             // All hours and a query restore the full list for later rows.
             Click(FilterControl(CDlgFileType::IDC_ALL_HOURS));
             Click(FilterControl(CDlgFileType::IDC_QUERY));
             EXPECT_TRUE(Wait([&] { return Listed().size() == all.size(); }));
         }});
    // No control refreshes the drive row: it follows the mount table. The row mounts a drive
    // where the program looks for them and takes it away again.
    rows->push_back(
        {"Filter_DriveRefresh",
         "a drive mounted shows in the folder row, is searched when chosen, and leaves the row "
         "when unmounted",
         [] {
             // Mounting changes the mount table, so the row only runs when the table has its own
             // mount namespace.
             if (!g_rig->ownMounts)
                 GTEST_SKIP()
                     << "mounting a drive needs a mount namespace of the table's own (root)";
             ShowFilePanel();
             // The path must match the drive entry's path exactly for driveIndex to find it.
             const QString card = QStringLiteral("/media/CARD");
             // A memory file system over /media (never a drive itself) holds the mount point.
             ASSERT_EQ(mount("korvane-test", "/media", "tmpfs", 0, nullptr), 0);
             ASSERT_TRUE(QDir().mkpath(card));
             // The other tree is bind mounted at the card's place, so the drive holds recordings
             // the program can search.
             ASSERT_EQ(mount(g_rig->other.c_str(), "/media/CARD", nullptr, MS_BIND, nullptr), 0);
             // The index of the card in the drive list, or -1 while it is not there; it is read
             // afresh each time since the list follows the mount table.
             const auto driveIndex = [&] {
                 const auto& drives = Filter()->GetDrives();
                 for (size_t i = 0; i < drives.size(); ++i) {
                     if (drives[i].path == card)
                         return static_cast<int>(i);
                 }
                 return -1;
             };
             EXPECT_TRUE(Wait([&] { return driveIndex() >= 0; }))
                 << "the mounted drive did not show";
             // Only when the drive appeared are its button and search checked; otherwise the row
             // goes on to unmount.
             if (driveIndex() >= 0) {
                 // Folder buttons follow the drive list's order, so the card's button id is
                 // IDC_FOLDER_FIRST plus its index.
                 QWidget* button = FilterControl(CDlgFileType::IDC_FOLDER_FIRST + driveIndex());
                 ASSERT_TRUE(Wait([&] { return button && button->isVisible(); }));
                 EXPECT_TRUE(
                     WaitForScreen("Filter_DriveRefresh_mounted",
                                   [&](const QImage& screen) { return Painted(screen, button); }));
                 // The index is read again here in case the list changed while waiting for the
                 // paint.
                 Click(FilterControl(CDlgFileType::IDC_FOLDER_FIRST + driveIndex()));
                 // The other tree's day folders are what the calendar must hold once the card was
                 // searched.
                 const auto days = programtest::DayFolders(g_rig->other);
                 CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
                 EXPECT_TRUE(Wait([&] {
                     return programtest::Settled(Main()) && calendar->GetDates() == days;
                 })) << "the chosen drive was not searched";
             }
             // The card is unmounted before /media, since a mount cannot be detached from under
             // its child while the child still uses it as a point; MNT_DETACH does not wait for
             // users to let go.
             EXPECT_EQ(umount2("/media/CARD", MNT_DETACH), 0);
             // The card's entry must leave the drive list once its mount is gone.
             EXPECT_TRUE(Wait([&] { return driveIndex() < 0; })) << "the drive stayed in the row";
             EXPECT_EQ(umount2("/media", MNT_DETACH), 0);
             // Back to the first tree, through the browse button.
             FileDialogAnswer back(QString::fromStdString(g_rig->recorder));
             Click(FilterControl(CDlgFileType::IDC_BROWSE));
             EXPECT_TRUE(back.Wait(kRowWaitMs));
             CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
             EXPECT_TRUE(Wait([&] {
                 // The calendar must hold the rig's days again, as the following rows expect.
                 return programtest::Settled(Main()) && calendar->GetDates() == g_rig->days;
             }));
         }});
    rows->push_back({"Filter_Browse", "the folder the operator chooses is searched and listed", [] {
                         ShowFilePanel();
                         // The file dialog will be answered with the other tree.
                         FileDialogAnswer answer(QString::fromStdString(g_rig->other));
                         Click(FilterControl(CDlgFileType::IDC_BROWSE));
                         EXPECT_TRUE(answer.Wait(kRowWaitMs));
                         // The other tree's days, as its folders hold them.
                         const auto days = programtest::DayFolders(g_rig->other);
                         CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
                         EXPECT_TRUE(Wait([&] {
                             return programtest::Settled(Main()) && calendar->GetDates() == days;
                         }));
                         EXPECT_TRUE(WaitForScreen("Filter_Browse_other", [](const QImage& screen) {
                             return Painted(screen, Main()->GetFilePanel());
                         }));
                         // Back to the first tree, the same way.
                         FileDialogAnswer back(QString::fromStdString(g_rig->recorder));
                         Click(FilterControl(CDlgFileType::IDC_BROWSE));
                         EXPECT_TRUE(back.Wait(kRowWaitMs));
                         EXPECT_TRUE(Wait([&] {
                             return programtest::Settled(Main()) &&
                                    calendar->GetDates() == g_rig->days;
                         }));
                     }});
    rows->push_back(
        {"Drop_Folder",
         "a folder dropped on the window with two files behind it, as a file manager drops "
         "them, is searched: the calendar shows its days and the page its recordings; the files "
         "are not opened",
         [] {
             ShowFilePanel();
             // The dropped folder's days; its first day is the one the grid should show.
             const auto otherDays = programtest::DayFolders(g_rig->other);
             ASSERT_FALSE(otherDays.empty());
             const DateEntry first = otherDays.front();
             // Counted in the other tree, which is passed to TreeRecordings instead of the
             // default.
             const int recordings = int(TreeRecordings(first, g_rig->other).size());
             // Two channel files of the first tree's first recording are dropped with the folder,
             // to check that files are not opened.
             const QStringList files = FilesOf(TreeRecordings(g_rig->days.at(0)).at(0));
             ASSERT_GE(files.size(), 2);
             QWidget* page = Main()->GetPreview();
             // The drop point is the page's centre in global coordinates, as XdndDrop needs root
             // coordinates.
             const QPoint at = page->mapToGlobal(page->rect().center());
             {
                 XdndDrop drop(at, {QUrl::fromLocalFile(QString::fromStdString(g_rig->other)),
                                    QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])});
                 EXPECT_TRUE(drop.Wait(kRowWaitMs)) << drop.Failure();
             }
             EXPECT_TRUE(WaitForScreen("Drop_Folder_searched", [&](const QImage& screen) {
                 // The grid must show the other tree's first day, marked against the other tree's
                 // days, and the page its recordings.
                 return GridShows(screen, first.year, first.month, first.day, otherDays) &&
                        ShowsRecordings(PageOnScreen(screen), recordings);
             })) << "the calendar and the page do not show the dropped folder";
             // Holds only when no recording was open before the drop; the engine's start must
             // still be invalid.
             EXPECT_FALSE(EngineRecording().isValid()) << "a dropped file was opened";
             // Back to the first tree, dropped the same way.
             {
                 // Dropping the first tree alone brings the rig's days back for later rows.
                 XdndDrop back(at, {QUrl::fromLocalFile(QString::fromStdString(g_rig->recorder))});
                 EXPECT_TRUE(back.Wait(kRowWaitMs)) << back.Failure();
             }
             const DateEntry day = g_rig->days.at(0);
             EXPECT_TRUE(WaitForScreen("Drop_Folder_back", [&](const QImage& screen) {
                 // The grid must show the first day of the first tree once the program settles.
                 return programtest::Settled(Main()) &&
                        GridShows(screen, day.year, day.month, day.day);
             }));
         }});
    rows->push_back(
        {"Preview_PageButtons",
         "next shows the day's last six recordings, each with its picture, and two empty cells; "
         "previous the first eight again",
         [] {
             ShowFirstPage(g_rig->days.at(0));
             // The day must hold kPerDay recordings, for example fourteen, so the second page
             // holds 14 - 8 = 6.
             ASSERT_EQ(TreeRecordings(g_rig->days.at(0)).size(), size_t(kPerDay));
             PageLines first;
             ASSERT_TRUE(WaitForScreen("Preview_PageButtons_first", [&](const QImage& screen) {
                 first = PageOnScreen(screen);
                 return Painted(screen, Main()->GetPreview()) &&
                        ShowsRecordings(first, CDlgPreview::kPerPage);
             }));
             // The number of recordings on the second page; cells from rest to the end show none.
             const int rest = kPerDay - CDlgPreview::kPerPage;
             Click(PreviewButton(CDlgPreview::kNext));
             EXPECT_TRUE(WaitForScreen("Preview_PageButtons_second",
                                       [&](const QImage& screen) {
                                           const PageLines page = PageOnScreen(screen);
                                           if (!ShowsRecordings(page, rest))
                                               return false;
                                           // The last cell is empty on the second page, so its
                                           // picture is that of a cell with no recording.
                                           const QImage noPicture =
                                               CellPicture(screen, CDlgPreview::kPerPage - 1);
                                           // Each recording cell must be new (its lines not on the
                                           // first page) and show a picture that differs from the
                                           // empty one.
                                           for (int cell = 0; cell < rest; ++cell) {
                                               if (std::find(first.begin(), first.end(),
                                                             page[size_t(cell)]) != first.end() ||
                                                   CellPicture(screen, cell) == noPicture)
                                                   return false;
                                           }
                                           return true;
                                       }))
                 << "the page does not show the day's last " << rest << " recordings";
             Click(PreviewButton(CDlgPreview::kPrevious));
             EXPECT_TRUE(WaitForScreen("Preview_PageButtons_firstAgain", [&](const QImage& screen) {
                 // Back on the first page, every cell's lines must equal the first page's, pixel
                 // for pixel.
                 return PageOnScreen(screen) == first;
             })) << "the page does not show the first eight recordings again";
         }});
    rows->push_back(
        {"Preview_DoubleClick",
         "a double click on a cell of the second page plays that cell's recording from its "
         "start, in the video page",
         [] {
             const auto starts = TreeRecordings(g_rig->days.at(0));
             ASSERT_EQ(starts.size(), size_t(kPerDay));
             // Cell 2 of the second page is the day's recording at index 8 + 2 = 10, its eleventh.
             const int cell = 2;
             const int index = CDlgPreview::kPerPage + cell;
             // The engine must not already play that recording, or the check below would pass
             // without the double click.
             ASSERT_NE(EngineRecording(), starts[size_t(index)]);
             ShowFirstPage(g_rig->days.at(0));
             CDlgPreview* preview = Main()->GetPreview();
             Click(PreviewButton(CDlgPreview::kNext));
             // The double click must go to a settled second page.
             ASSERT_TRUE(
                 Wait([&] { return preview->GetCurrentPage() == 2 && !preview->IsBusy(); }));
             testsupport::ScreenDoubleClick(preview->Cell(cell));
             EXPECT_TRUE(Wait([&] { return EngineRecording() == starts[size_t(index)]; }))
                 << "the engine plays " << EngineRecording().toString(Qt::ISODate).toStdString()
                 << ", not " << starts[size_t(index)].toString(Qt::ISODate).toStdString();
             int from = -1;
             // from keeps the frame shown, so the next check can see later frames.
             EXPECT_TRUE(WaitForScreen("Preview_DoubleClick_playing", [&](const QImage& screen) {
                 from = FrameShown(screen);
                 // The video page's bar must be painted and the first window's frame number below
                 // 100, that is near the start.
                 return Painted(screen, Video()->GetCtrlBar()) && from >= 0 && from < 100;
             })) << "the video page does not show the recording from its start";
             // A later screen must show a higher frame number, so play is running.
             EXPECT_TRUE(Wait([&] { return FrameShown(ScreenNow()) > from; }))
                 << "the pictures stand still";
         }});
    rows->push_back(
        {"Preview_Click",
         "a click on a cell draws that cell, and it alone, chosen; nothing opens or plays", [] {
             ShowFirstPage(g_rig->days.at(0));
             CDlgPreview* preview = Main()->GetPreview();
             // The colour a chosen cell's lines are drawn on; its value is written as the
             // program's colour constant swapped.
             const QColor chosen(0xC8, 0xC8, 0xFF);  // 0xFFC8C8 as a COLORREF
             // A screen passes when the preview is painted and more than half of cell's lines are
             // in the chosen colour, while no other cell's lines are.
             const auto chosenAlone = [&](const QImage& screen, int cell) {
                 if (!Painted(screen, preview))
                     return false;
                 for (int c = 0; c < CDlgPreview::kPerPage; ++c) {
                     const double share = ShareOf(CellLines(screen, c), chosen);
                     if ((c == cell) != (share > 0.5))
                         return false;
                 }
                 return true;
             };
             // What the engine plays and how many opens it counted, before the click, to show the
             // click changes neither.
             const QDateTime playing = EngineRecording();
             const uint32_t opened = Video()->GetOpenSerial();
             // ShowFirstPage leaves the first cell chosen; this confirms the screen shows it
             // before the click.
             ASSERT_TRUE(WaitForScreen("Preview_Click_before", [&](const QImage& screen) {
                 return chosenAlone(screen, 0);
             }));
             testsupport::ScreenClick(preview->Cell(3));
             EXPECT_TRUE(WaitForScreen("Preview_Click_chosen", [&](const QImage& screen) {
                 return chosenAlone(screen, 3);
             })) << "the cell is not drawn chosen alone";
             // A quiet time lets any open or page change that a click might start happen before
             // the checks.
             QTest::qWait(kQuietMs);
             EXPECT_TRUE(Painted(ScreenNow(), Main()->GetFilePanel())) << "the file page left";
             // The open serial must not have moved, so no recording was opened at all.
             EXPECT_EQ(Video()->GetOpenSerial(), opened) << "a recording opened";
             EXPECT_EQ(EngineRecording(), playing);
             // Back to the first cell, as the page starts.
             testsupport::ScreenClick(preview->Cell(0));
             EXPECT_TRUE(WaitForScreen("Preview_Click_first", [&](const QImage& screen) {
                 return chosenAlone(screen, 0);
             }));
         }});
}

// The file panel's record menu, opened with a right click on preview cell `cell` of the
// second day's first page.
bool ChooseOnPreview(int cell, int command) {
    // The choice is set up before the press so it is in place when the menu opens; it picks the
    // item of command.
    MenuChoice choice(QString(), command);
    // The right button opens the record menu; the last argument is passed as false.
    PressCell(cell, Qt::RightButton, false);
    EXPECT_TRUE(choice.Wait(kRowWaitMs)) << "no menu opened on the preview";
    // True when the menu held the item and it was chosen.
    return choice.Chosen();
}

// What changed in the tree since `before`: the files gone, and the files that appeared or
// whose bytes changed.
struct TreeChange {
    QStringList gone;
    QStringList changed;
};

// Compares a digest of every file now with the digests taken before the action.
TreeChange ChangedSince(const programtest::Digests& before) {
    const programtest::Digests now =
        programtest::TreeDigests(QString::fromStdString(g_rig->recorder));
    TreeChange change;
    // A file in before but not in now is gone.
    for (const auto& file : before) {
        if (!now.count(file.first))
            change.gone << file.first;
    }
    // A file not in before, or with a different digest, is counted as changed.
    for (const auto& file : now) {
        const auto was = before.find(file.first);
        if (was == before.end() || was->second != file.second)
            change.changed << file.first;
    }
    // Only gone is sorted, so it compares equal with a sorted list; changed is only checked for
    // emptiness.
    change.gone.sort();
    return change;
}

// The page shows what `before` showed without the recording of cell `gone`: the cells before
// it keep their lines, the ones after move up by one (the last cell, from the next page, is
// not looked at).
bool ShowsWithout(const PageLines& page, const PageLines& before, int gone) {
    // The last cell is left out since it shows a recording from the next page; for gone 3, cells 0
    // to 2 keep their lines and cells 3 to 6 show what cells 4 to 7 showed.
    for (int cell = 0; cell + 1 < CDlgPreview::kPerPage; ++cell) {
        // An exact image comparison, so a cell drawn chosen would not match its former plain
        // lines.
        if (page[size_t(cell)] != before[size_t(cell < gone ? cell : cell + 1)])
            return false;
    }
    return true;
}

// The name of the row that runs now.
QString RowName() {
    // No row running gives a null info, and then an empty name.
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const QString name = test ? QString::fromUtf8(test->name()) : QString();
    // The part after the last slash; a name without one is kept whole, since lastIndexOf returns
    // -1 and mid(0) is the full string.
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// The second day's first page as the operator acts on it: its recordings in the tree, the
// tree's files and the page's lines on the screen before the action.
struct SecondDay {
    // Starts of the day's recordings in time order, indexed like the page's cells.
    std::vector<QDateTime> starts;
    // Digests of every file of the first tree, before the action.
    programtest::Digests files;
    // The page's lines on the screen, before the action.
    PageLines page;
};

// Shows the second day's first page, reads its tree and waits until a full page is on the screen;
// the screen is kept under the row's name with "_before".
SecondDay ShowSecondDay() {
    SecondDay shown;
    const DateEntry day = g_rig->days.at(1);
    ShowFirstPage(day);
    shown.starts = TreeRecordings(day);
    shown.files = programtest::TreeDigests(QString::fromStdString(g_rig->recorder));
    // The lines are read inside the predicate, so shown.page holds those of the screen that
    // passed.
    EXPECT_TRUE(WaitForScreen(QStringLiteral("%1_before").arg(RowName()),
                              [&](const QImage& screen) {
                                  shown.page = PageOnScreen(screen);
                                  return Painted(screen, Main()->GetPreview()) &&
                                         ShowsRecordings(shown.page, CDlgPreview::kPerPage);
                              }))
        << "the second day's first page is not on the screen";
    return shown;
}

// The file of channel slot `slot` the record menu of cell `cell` names: a file of the tree's
// recording of that cell.
QString ChannelFile(const SecondDay& day, int cell, int slot) {
    // The program's list is assumed to be in the page's order, so Listed() at cell is that cell's
    // recording.
    const QString path = PathOf(Listed().at(size_t(cell)).group, slot);
    // The path must be one of the tree's files of the same cell's recording; a mismatch shows the
    // list and the page disagree.
    EXPECT_TRUE(FilesOf(day.starts.at(size_t(cell))).contains(path))
        << path.toStdString() << " is not a file of the cell's recording";
    return path;
}

// The tree holds what it held before but for the files `gone`: no other file went, changed or
// came.
void ExpectTreeLost(const programtest::Digests& before, const QStringList& gone) {
    // gone must be sorted, since ChangedSince sorts its own gone list before the comparison.
    const TreeChange change = ChangedSince(before);
    EXPECT_EQ(change.gone, gone);
    EXPECT_TRUE(change.changed.isEmpty()) << change.changed.join(' ').toStdString();
}

// Rows of the record menu on the second day's first page; each compares the tree's files and the
// page before and after.
void RecordMenuRows(std::vector<Row>* rows) {
    rows->push_back(
        {"RecordMenu_DeleteOneChannel",
         "after the operator confirms, that channel's file of that recording alone is gone; the "
         "page shows the recordings it showed",
         [] {
             // Cell 1, channel slot 2: the command id is the delete-channel id plus the slot.
             const SecondDay before = ShowSecondDay();
             const int cell = 1;
             const int slot = 2;
             const QString chosen = ChannelFile(before, cell, slot);
             const size_t boxes = g_rig->boxes.size();
             EXPECT_TRUE(ChooseOnPreview(cell, CTressloDlg::ID_DELETE_CHANNEL + slot));
             // Two boxes are expected: with no answer queued, the deletion is confirmed and a
             // further box follows.
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() >= boxes + 2; }));
             // Only the chosen file may be gone; nothing else may change or appear.
             ExpectTreeLost(before.files, {chosen});
             // Deleting one channel keeps the recording on the page, so the page's lines must be
             // unchanged.
             EXPECT_TRUE(WaitForScreen("RecordMenu_DeleteOneChannel_after", [&](const QImage& s) {
                 return PageOnScreen(s) == before.page;
             })) << "the page changed";
         }});
    rows->push_back(
        {"RecordMenu_DeleteAll",
         "after the operator confirms, every file of that recording alone is gone, its cell "
         "leaves the page and the next recordings move up",
         [] {
             const SecondDay before = ShowSecondDay();
             const int cell = 3;
             // Every file of the cell's recording, sorted; there must be one per channel.
             const QStringList files = FilesOf(before.starts.at(size_t(cell)));
             ASSERT_EQ(files.size(), kChannels);
             const size_t boxes = g_rig->boxes.size();
             EXPECT_TRUE(ChooseOnPreview(cell, CTressloDlg::ID_DELETE_ALL));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() >= boxes + 2; }));
             // All of them, and only they, must be gone.
             ExpectTreeLost(before.files, files);
             // The cells before it keep their recordings; the ones after move up by one.
             EXPECT_TRUE(WaitForScreen("RecordMenu_DeleteAll_after", [&](const QImage& s) {
                 return ShowsWithout(PageOnScreen(s), before.page, cell);
             })) << "the page does not show the day without that recording";
         }});
    rows->push_back({"RecordMenu_DeleteCancelled",
                     "answered Cancel, nothing is deleted and the page stays as it was", [] {
                         const SecondDay before = ShowSecondDay();
                         const size_t boxes = g_rig->boxes.size();
                         // Cancel is queued for the confirmation, so nothing may be deleted.
                         g_rig->answers.push_back(IDCANCEL);
                         EXPECT_TRUE(ChooseOnPreview(4, CTressloDlg::ID_DELETE_ALL));
                         EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
                         // A quiet time lets any deletion that would follow happen before the tree
                         // is read.
                         QTest::qWait(kQuietMs);
                         ExpectTreeLost(before.files, {});
                         EXPECT_TRUE(WaitForScreen(
                             "RecordMenu_DeleteCancelled_after",
                             [&](const QImage& s) { return PageOnScreen(s) == before.page; }));
                     }});
    rows->push_back(
        {"RecordMenu_SaveCopy",
         "the channel's file of that recording, not a neighbour's, is copied byte for byte to "
         "the name the operator typed; the tree stays as it was",
         [] {
             const SecondDay before = ShowSecondDay();
             // Cell 5, channel slot 1, so both neighbours (cells 4 and 6) lie on the page.
             const int cell = 5;
             const int slot = 1;
             const QString source = ChannelFile(before, cell, slot);
             // The copy goes to the output folder, outside the tree, so the tree must stay
             // unchanged.
             const QString copy =
                 QDir(QString::fromStdString(g_rig->out)).filePath(QStringLiteral("menu_copy.bin"));
             // The save dialog is answered with this path.
             FileDialogAnswer answer(copy);
             const size_t boxes = g_rig->boxes.size();
             EXPECT_TRUE(ChooseOnPreview(cell, CTressloDlg::ID_COPY_CHANNEL + slot));
             EXPECT_TRUE(answer.Wait(kRowWaitMs));
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             // The box must name the copy's path after its text, separated by a newline.
             EXPECT_EQ(g_rig->boxes.back(), Text(20607) + QLatin1Char('\n') + copy);
             // An empty digest would mean the copy is missing, so equal empty digests cannot pass.
             EXPECT_FALSE(Digest(copy).isEmpty());
             EXPECT_EQ(Digest(copy), Digest(source));
             // The neighbours' files of that channel hold other bytes.
             for (int neighbour : {cell - 1, cell + 1}) {
                 const QString other = PathOf(Listed().at(size_t(neighbour)).group, slot);
                 EXPECT_NE(Digest(copy), Digest(other)) << other.toStdString();
             }
             // Copying must leave the tree exactly as before.
             ExpectTreeLost(before.files, {});
         }});
    rows->push_back(
        {"RecordMenu_RemoveFromList_Neighbours",
         "Remove from list on the third cell takes that recording alone off the page: the cells "
         "before keep theirs, the next move up, and no file changes",
         [] {
             const SecondDay before = ShowSecondDay();
             const int cell = 2;
             // Removal from the list must not touch any file.
             EXPECT_TRUE(ChooseOnPreview(cell, CTressloDlg::ID_REMOVE_FROM_LIST));
             EXPECT_TRUE(WaitForScreen(
                 "RecordMenu_RemoveFromList_Neighbours_after",
                 [&](const QImage& s) { return ShowsWithout(PageOnScreen(s), before.page, cell); }))
                 << "the page does not show the list without that recording";
             ExpectTreeLost(before.files, {});
             // Another day and back: the day is searched again and the recording is back.
             PickDay(g_rig->days.at(0));
             ShowFirstPage(g_rig->days.at(1));
             EXPECT_TRUE(
                 WaitForScreen("RecordMenu_RemoveFromList_Neighbours_back",
                               [&](const QImage& s) { return PageOnScreen(s) == before.page; }));
         }});
}

// Loop play set in the configuration dialog as the operator does: its box clicked when its
// tick is not the one wanted, then OK.
void SetLoopPlay(bool on) {
    // The handler checks or unchecks the loop box inside the dialog, then closes it with OK.
    programtest::WhenShown<CConfigDlg> open([on](CConfigDlg* dialog) {
        auto* box = qobject_cast<QAbstractButton*>(dialog->Control(CConfigDlg::IDC_CHECK_LOOP));
        ASSERT_NE(box, nullptr);
        // A click toggles the box, so it is only clicked when its state differs from the wanted
        // one.
        if (box->isChecked() != on)
            Click(box);
        EXPECT_TRUE(Wait([&] { return box->isChecked() == on; }, 10000));
        Click(dialog->Control(CConfigDlg::IDOK));
        // OK must close the dialog within 10 seconds.
        EXPECT_TRUE(Wait([&] { return !dialog->isVisible(); }, 10000));
    });
    EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_CONFIG));
    EXPECT_TRUE(open.Wait(kRowWaitMs)) << "the configuration dialog did not open";
}

void DialogRows(std::vector<Row>* rows) {
    // Rows of the configuration, the GPS export and the picture sheet.
    rows->push_back(
        {"Config_LoopPlay_NoRestart",
         "loop play is saved at once, with no question; on, play passes the list's last "
         "recording and starts the first again from its start; off, play stops after the last",
         [] {
             // The first day's recordings in time order; the loop's first and last are compared
             // with these.
             const auto starts = TreeRecordings(g_rig->days.at(0));
             ASSERT_EQ(starts.size(), size_t(kPerDay));
             const size_t boxes = g_rig->boxes.size();
             // Off first, so that the program ends the row with its own default, on.
             for (const bool loop : {false, true}) {
                 SCOPED_TRACE(loop ? "loop play on" : "loop play off");
                 SetLoopPlay(loop);
                 // The setting must be saved at once, reading for example "LOOP=1" when on.
                 EXPECT_EQ(SettingLine("LOOP"), QStringLiteral("LOOP=%1").arg(int(loop)));
                 // The day's last recording, moved near its end with the progress thumb.
                 Play(kPerDay - 1);
                 EXPECT_EQ(EngineRecording(), starts.back());
                 // Play must be running for the progress drag to move it.
                 EnsureRunning();
                 CStaticProgress* progress = Video()->GetCtrlBar()->GetProgress();
                 // The drag stays on the bar's middle row.
                 const int y = progress->height() / 2;
                 // A 400-pixel bar gives a drag from x = 40 to x = 340, near the recording's end,
                 // so its end comes soon.
                 testsupport::ScreenDrag(progress, QPoint(progress->width() / 10, y),
                                         QPoint(progress->width() * 17 / 20, y));
                 if (loop) {
                     // With loop on, the engine must move on to the list's first recording.
                     EXPECT_TRUE(Wait([&] { return EngineRecording() == starts.front(); }))
                         << "the engine plays "
                         << EngineRecording().toString(Qt::ISODate).toStdString()
                         << ", not the list's first recording";
                     EXPECT_TRUE(WaitForScreen("Config_LoopPlay_NoRestart_first",
                                               [&](const QImage& screen) {
                                                   // Frame numbers below 100 mean the first recording
                                                   // plays from near its start.
                                                   const int frame = FrameShown(screen);
                                                   return frame >= 0 && frame < 100;
                                               }))
                         << "the windows do not show the first recording from its start";
                 } else {
                     // The engine closes the last recording and the windows are emptied.
                     EXPECT_TRUE(WaitForScreen("Config_LoopPlay_NoRestart_stopped",
                                               [&](const QImage& screen) {
                                                   // With loop off, the engine must have no file open
                                                   // and no window may show the test picture.
                                                   return !EngineRecording().isValid() &&
                                                          FrameShown(screen) < 0;
                                               }))
                         << "play did not stop after the last recording";
                     // After a quiet time play must still be stopped, not started anew.
                     QTest::qWait(kQuietMs);
                     EXPECT_FALSE(EngineRecording().isValid())
                         << "play went on with "
                         << EngineRecording().toString(Qt::ISODate).toStdString();
                     EXPECT_LT(FrameShown(ScreenNow()), 0) << "a window shows a picture";
                 }
             }
             // Neither setting may show any box, since loop play needs no restart.
             EXPECT_EQ(g_rig->boxes.size(), boxes) << "a box asked something";
         }});
    rows->push_back(
        {"GpsExport_Dialog", "the GPS export of the playing recording writes its file", [] {
             // The export needs a recording playing.
             EnsurePlaying();
             Click(Bar(CDlgCtrlBar::IDC_BTN_GPS));
             CGPSExport* exporter = nullptr;
             // The exporter window is caught by its type once shown.
             ASSERT_TRUE(Wait([&] { return (exporter = ShownWindow<CGPSExport>()) != nullptr; }));
             EXPECT_TRUE(QTest::qWaitForWindowExposed(exporter, 10000));
             // The exporter must be owned by the main window.
             ExpectOwnedByMain(exporter);
             EXPECT_TRUE(WaitForScreen("GpsExport_Dialog_open", [&](const QImage& screen) {
                 return Painted(screen, exporter);
             }));
             Click(exporter->StartButton());
             // The export must end and name its output file.
             EXPECT_TRUE(Wait(
                 [&] { return !exporter->IsExporting() && !exporter->LastOutput().isEmpty(); }));
             // The output must hold data, not only exist.
             EXPECT_GT(QFileInfo(exporter->LastOutput()).size(), 0)
                 << exporter->LastOutput().toStdString();
             EXPECT_TRUE(WaitForScreen("GpsExport_Dialog_done", [&](const QImage& screen) {
                 return Painted(screen, exporter);
             })) << "the dialog's end is not on the screen";
             Dismiss(exporter);
         }});
    rows->push_back(
        {"PictureSheet_SaveAndPrint",
         "the sheet shows the windows' pictures; Save writes the chosen one, Print a PDF page", [] {
             EnsurePlaying();
             const QString pdf =
                 QDir(QString::fromStdString(g_rig->out)).filePath(QStringLiteral("sheet.pdf"));
             const QString saved = QDir(QString::fromStdString(g_rig->out))
                                       .filePath(QStringLiteral("sheet_picture.jpg"));
             // The pictures' tags as the windows show them; the sheet holds them in this order.
             std::array<int, kWindows> tags{};
             EXPECT_TRUE(Wait([&] {
                 const QImage screen = ScreenNow();
                 for (int w = 0; w < kWindows; ++w)
                     tags[size_t(w)] = MarksShown(screen, w).tag;
                 // Windows 0 and 1 must show pictures before the sheet opens.
                 return tags[0] >= 0 && tags[1] >= 0;
             }));
             // Equal tags could not tell which window's picture was saved.
             ASSERT_NE(tags[0], tags[1]);
             // Captures by reference: the lambda only runs while open.Wait below runs, when tags,
             // pdf and saved are still alive.
             programtest::WhenShown<CDlgGetPicture> open([&](CDlgGetPicture* sheet) {
                 EXPECT_GE(sheet->GetPictureCount(), 1);
                 EXPECT_TRUE(WaitForScreen("PictureSheet_open", [&](const QImage& screen) {
                     return Painted(screen, sheet);
                 }));
                 ASSERT_NE(sheet->Notes(), nullptr);
                 EXPECT_TRUE(Wait([&] { return sheet->Notes()->isVisible(); }, 10000));
                 // The second picture is chosen with a click; Save writes that one.
                 ASSERT_GE(sheet->GetPictureCount(), 2);
                 // A click on the second picture chooses it; Save writes the chosen picture.
                 testsupport::ScreenClick(sheet->PictureWindow(1));
                 FileDialogAnswer answer(saved);
                 Click(sheet->Notes()->SaveButton());
                 EXPECT_TRUE(answer.Wait(kRowWaitMs));
                 EXPECT_TRUE(Wait([&] { return QFileInfo(saved).size() > 0; }));
                 // The saved file's tag must be window 1's, read from the JPEG itself.
                 EXPECT_EQ(ReadMarks(QImage(saved)).tag, tags[1])
                     << "the picture saved is not the second window's (" << tags[1] << ")";
                 // The print dialog goes to the PDF file; its screen is kept under the given name.
                 EXPECT_TRUE(
                     PrintSheetToPdf(sheet, pdf, QStringLiteral("PictureSheet_print_dialog")));
                 Dismiss(sheet);
             });
             Click(Bar(CDlgCtrlBar::IDC_BTN_REPORT));
             EXPECT_TRUE(open.Wait(kRowWaitMs));
             // pdfinfo prints a "Pages:" line only for a PDF it can read.
             EXPECT_TRUE(programtest::ToolOutput(QStringLiteral("pdfinfo"), {pdf})
                             .contains(QStringLiteral("Pages:")));
             // identify's "%m" prints the file's format as read from its content, so a JPEG named
             // file holding other data would fail.
             EXPECT_EQ(
                 programtest::ToolOutput(QStringLiteral("identify"),
                                         {QStringLiteral("-format"), QStringLiteral("%m"), saved}),
                 QStringLiteral("JPEG"));
         }});
    rows->push_back(
        {"PictureSheet_NotesOnTop",
         "the print notes window, with its Print and Save buttons, shows on top", [] {
             EnsurePlaying();
             programtest::WhenShown<CDlgGetPicture> open([](CDlgGetPicture* sheet) {
                 ASSERT_TRUE(
                     Wait([&] { return sheet->Notes() && sheet->Notes()->isVisible(); }, 10000));
                 // What the screen shows where the Print and Save buttons are, is the buttons.
                 // (The notes go when the sheet is closed, by the row or by a stuck dialog's
                 // guard.)
                 EXPECT_TRUE(WaitForScreen("PictureSheet_NotesOnTop_buttons", [&](const QImage& s) {
                     const CDlgPrintNotes* notes = sheet->Notes();
                     return notes && Painted(s, notes->PrintButton()) &&
                            Painted(s, notes->SaveButton());
                 })) << "the notes' buttons are not on top";
                 // Closing the sheet also takes the notes away.
                 Dismiss(sheet);
             });
             Click(Bar(CDlgCtrlBar::IDC_BTN_REPORT));
             EXPECT_TRUE(open.Wait(kRowWaitMs));
         }});
}

// ---- another folder with the filters set ------------------------------------------------------

void FolderChangeRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Filter_OtherFolder_DayAndHidden",
         "another folder opened with alarm recordings alone chosen: the channel-record bar "
         "names the new folder's day, and the page says the filter hides its two recordings; "
         "with every kind chosen again they are listed and the note goes",
         [] {
             // The first day holds kAlarms alarm recordings, which remain listed once the plain
             // kind is unticked.
             PickDay(g_rig->days.at(0));
             testsupport::ScreenClick(FilterControl(CDlgFileType::IDC_KIND_PLAIN));
             testsupport::ScreenClick(FilterControl(CDlgFileType::IDC_QUERY));
             ASSERT_TRUE(Wait([] {
                 return programtest::Settled(Main()) && Listed().size() == size_t(kAlarms);
             })) << "listed "
                 << Listed().size();
             // The other tree: one day of two plain recordings.
             const auto days = programtest::DayFolders(g_rig->other);
             ASSERT_EQ(days.size(), 1u);
             const DateEntry day = days.front();
             // The file dialog will be answered with the other tree.
             FileDialogAnswer answer(QString::fromStdString(g_rig->other));
             testsupport::ScreenClick(FilterControl(CDlgFileType::IDC_BROWSE));
             EXPECT_TRUE(answer.Wait(kRowWaitMs));
             CWndCalendar* calendar = Main()->GetFilePanel()->GetCalendar();
             EXPECT_TRUE(Wait(
                 [&] { return programtest::Settled(Main()) && calendar->GetDates() == days; }));
             // The channel-record bar is reached through its single instance.
             CWndChannelRecord* bar = CWndChannelRecord::GetInstance();
             ASSERT_NE(bar, nullptr);
             // The day in "year-month-day 00:00:00" with zero padding, as the bar names the opened
             // day.
             const QString dayText = QStringLiteral("%1-%2-%3 00:00:00")
                                         .arg(day.year, 4, 10, QLatin1Char('0'))
                                         .arg(day.month, 2, 10, QLatin1Char('0'))
                                         .arg(day.day, 2, 10, QLatin1Char('0'));
             // The bar's font, size 12 and weight 400.
             const QFont barFont = CreateUIFont(12, 400);
             CDlgPreview* preview = Main()->GetPreview();
             // In the file panel's label colour, in the page's own font.
             const QColor noteColour(0x00, 0x69, 0xFF);
             // The hidden-count text with its "%d" replaced by 2, the day's two hidden recordings.
             const QString note = Text(93402).replace(QStringLiteral("%d"), QStringLiteral("2"));
             const auto namesDay = [&](const QImage& screen) {
                 // The day text drawn in black in the bar's font.
                 return ShowsText(screen, bar, dayText, barFont, Qt::black);
             };
             const auto saysHidden = [&](const QImage& screen) {
                 return ShowsText(screen, preview, note, preview->font(), noteColour);
             };
             EXPECT_TRUE(WaitForScreen("Filter_OtherFolder_day", namesDay))
                 << "the bar does not name " << dayText.toStdString();
             EXPECT_TRUE(WaitForScreen("Filter_OtherFolder_hidden", saysHidden))
                 << "the page does not say: " << note.toStdString();
             // With plain still unticked, the other tree's plain recordings are all hidden, so
             // nothing is listed.
             EXPECT_TRUE(Listed().empty());
             // Every kind again: the day's two recordings are listed, and the note goes.
             testsupport::ScreenClick(FilterControl(CDlgFileType::IDC_KIND_PLAIN));
             testsupport::ScreenClick(FilterControl(CDlgFileType::IDC_QUERY));
             // The day's two recordings must be listed.
             EXPECT_TRUE(Wait([&] { return ListsDay(day) && Listed().size() == 2u; }))
                 << "listed " << Listed().size();
             EXPECT_TRUE(WaitForScreen("Filter_OtherFolder_all", [&](const QImage& screen) {
                 // The bar must still name the day while the note is gone.
                 return namesDay(screen) && !saysHidden(screen);
             })) << "the note stays";
             // Back to the first tree: the bar names its first day again.
             FileDialogAnswer back(QString::fromStdString(g_rig->recorder));
             testsupport::ScreenClick(FilterControl(CDlgFileType::IDC_BROWSE));
             EXPECT_TRUE(back.Wait(kRowWaitMs));
             EXPECT_TRUE(Wait([&] {
                 return programtest::Settled(Main()) && calendar->GetDates() == g_rig->days;
             }));
             // A whole tree opened shows its first recorded day.
             const DateEntry first = g_rig->days.at(0);
             // The first tree's first day, in the same form as dayText.
             const QString firstText = QStringLiteral("%1-%2-%3 00:00:00")
                                           .arg(first.year, 4, 10, QLatin1Char('0'))
                                           .arg(first.month, 2, 10, QLatin1Char('0'))
                                           .arg(first.day, 2, 10, QLatin1Char('0'));
             EXPECT_TRUE(WaitForScreen("Filter_OtherFolder_back",
                                       [&](const QImage& screen) {
                                           return ShowsText(screen, bar, firstText, barFont,
                                                            Qt::black);
                                       }))
                 << "the bar does not name " << firstText.toStdString();
         }});
}

// The last row: another language restarts the program, which ends this run. The main window
// closes here; the new process it starts is looked for once the program's routine has ended
// (RestartedProgramCameUp).
void RestartRows(std::vector<Row>* rows) {
    // The last row of the first run: it changes the language and leaves the program closing.
    rows->push_back(
        {"Config_Language_Restart",
         "another language is saved, the operator is told it takes effect on restart, and the "
         "program closes to start again",
         [] {
             // Box count and language line before, to find the new box and tell the new line from
             // the old one.
             const size_t boxes = g_rig->boxes.size();
             const QString before = SettingLine("LANG");
             programtest::WhenShown<CConfigDlg> open([](CConfigDlg* dialog) {
                 auto* combo =
                     qobject_cast<QComboBox*>(dialog->Control(CConfigDlg::IDC_COMBO_LANGUAGE));
                 ASSERT_NE(combo, nullptr);
                 ASSERT_GE(combo->count(), 2);
                 // The list opened with a click, the other language chosen with the keys.
                 const int chosen = combo->currentIndex() == 0 ? 1 : 0;
                 // The list must open as a popup before the keys are sent.
                 testsupport::ScreenClick(combo);
                 ASSERT_TRUE(Wait([] { return QApplication::activePopupWidget() != nullptr; }))
                     << "the language list did not open";
                 // Down from 0 reaches 1 and Up from 1 reaches 0; the keys reach the open list
                 // through the X server.
                 testsupport::ScreenKey(chosen == 1 ? Qt::Key_Down : Qt::Key_Up);
                 testsupport::ScreenKey(Qt::Key_Return);
                 // The combo box must show the chosen index before OK.
                 ASSERT_TRUE(Wait([&] { return combo->currentIndex() == chosen; }));
                 Click(dialog->Control(CConfigDlg::IDOK));
             });
             EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_CONFIG));
             EXPECT_TRUE(open.Wait(kRowWaitMs));
             // The first box after OK must carry the restart notice.
             EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }, 10000));
             // Read only when a box came, so at() never reads out of range.
             if (g_rig->boxes.size() > boxes) {
                 EXPECT_EQ(g_rig->boxes.at(boxes), Text(10606));
             }
             // Stored in the rig so the run after the restart can check the same language.
             g_rig->language = SettingLine("LANG");
             // The saved line must differ from the one before the change.
             EXPECT_NE(g_rig->language, before);
             // Set before the window closes, so the rig treats the close as the restart.
             g_rig->restarting = true;
             // The main window must be gone or hidden.
             EXPECT_TRUE(Wait([] { return !Main() || !Main()->isVisible(); }));
         }});
}

// ---- the program started again, in the chosen language ------------------------------------------

// Text `number` of the language the settings file chooses, read from its language file among
// the built program's files.
QString LanguageText(int number) {
    // The settings file path the program itself uses.
    const std::string settings = CSetting::Instance()->GetSettingsFilePath().toStdString();
    // The chosen language's number, 1 when the key is missing.
    const int language = IniFile::ReadInt(settings, "LANGUAGE", "LANG", 1);
    // The language's file name under key FILE plus that number, so LANG=2 reads FILE2; empty when
    // missing.
    const std::string file =
        IniFile::ReadString(settings, "LANGUAGE", "FILE" + std::to_string(language), "");
    // The text under its number in the file's STRING section; empty when any part is missing,
    // which LanguageTexts reports.
    return QString::fromStdString(IniFile::ReadString(testsupport::BinDir() + "language/" + file,
                                                      "STRING", std::to_string(number), ""));
}

// Text `number` of the English file, which the program showed before the restart.
QString EnglishText(int number) {
    // Read from the English language file of the built program's files, under the same STRING
    // section.
    return QString::fromStdString(IniFile::ReadString(testsupport::BinDir() + "language/english",
                                                      "STRING", std::to_string(number), ""));
}

// The texts of the chosen language file, in order; the English texts of the same numbers
// differ from them as a whole, so that a row tells the languages apart.
QStringList LanguageTexts(std::initializer_list<int> numbers) {
    // texts and english hold the same numbers in the same order.
    QStringList texts;
    QStringList english;
    for (int number : numbers) {
        texts << LanguageText(number);
        english << EnglishText(number);
        // An empty text means the number is missing from the chosen file.
        EXPECT_FALSE(texts.back().isEmpty()) << "the language file has no text " << number;
    }
    // Lists are compared as a whole: a single text may read the same in both languages, but not
    // all of them.
    EXPECT_NE(texts, english) << "the texts read as English";
    return texts;
}

// The caption a skinned button shows: the text given to it, else its own.
QString CaptionOf(const CCxTextButton* button) {
    // Skinned buttons may carry their caption in GetText() while their QAbstractButton text is
    // empty.
    return button->GetText().isEmpty() ? button->text() : button->GetText();
}

// The next menu the program opens (in a nested event loop, so found by a timer): once it is
// painted on the screen the screen is kept as acceptance/<shot>.png, the texts of its items
// (separators left out) are read, and the item of `command` is clicked.
class MenuOnScreen {
public:
    // The timer looks for the menu every 50 ms; the menu runs its own event loop, so the timer
    // fires while it is open.
    MenuOnScreen(QString shot, int command) : m_shot(std::move(shot)), m_command(command) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(50);
    }
    // Done only when the item was clicked and no popup remains, so the click closed the menu.
    bool Wait(int ms = kRowWaitMs) {
        return QTest::qWaitFor([this] { return m_done && !QApplication::activePopupWidget(); }, ms);
    }
    // Valid after Wait returned true.
    const QStringList& Items() const { return m_items; }

private:
    void Poll() {
        // Any other popup, or a menu not yet visible, is ignored until the next tick.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        // Stopped before the screen wait, which runs events, so Poll is not entered again while it
        // waits.
        m_timer.stop();
        EXPECT_TRUE(WaitForScreen(m_shot, [&](const QImage& screen) {
            return Painted(screen, menu);
        })) << "the menu is not on the screen";
        QAction* chosen = nullptr;
        // Separators have no text and are left out of the list.
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            m_items << action->text();
            // Items carry their command id as int data; the matching one is chosen.
            if (action->data().toInt() == m_command)
                chosen = action;
        }
        EXPECT_NE(chosen, nullptr) << "the menu has no item " << m_command;
        // Only clicked when found; m_done is set either way so Wait does not hang on a missing
        // item.
        if (chosen)
            testsupport::ScreenClick(menu, menu->actionGeometry(chosen).center());
        m_done = true;
    }

    QString m_shot;
    int m_command;
    QTimer m_timer;
    QStringList m_items;
    bool m_done = false;
};

// Rows of the run after the restart; each first asserts it is in that run.
void RestartedRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Restarted_SystemMenu_About",
         "after the restart the system menu and the about box read the chosen language's texts",
         [] {
             ASSERT_TRUE(InRestartedRun());
             // The three system menu texts, in the order the menu shows them.
             const QStringList menu = LanguageTexts({10602, 10330, 10201});
             // Set up before the menu is opened, so the about box is handled when the menu's item
             // opens it.
             programtest::WhenShown<CAboutDlg> open([](CAboutDlg* about) {
                 EXPECT_TRUE(WaitForScreen("Restarted_SystemMenu_About_box",
                                           [&](const QImage& screen) {
                                               return Viewable(about) && Painted(screen, about);
                                           }))
                     << "the about box is not on the screen";
                 // The box's title, its OK button's caption and its rights line must be the chosen
                 // language's.
                 const QStringList texts = LanguageTexts({10201, 10001, 10203});
                 EXPECT_EQ(about->windowTitle(), texts[0]);
                 EXPECT_EQ(CaptionOf(about->OkButton()), texts[1]);
                 EXPECT_EQ(about->RightsLabel()->text(), texts[2]);
                 Click(about->OkButton());
                 EXPECT_TRUE(Wait([&] { return !Viewable(about); }))
                     << "the about box stays on the screen";
             });
             // Set up before the click so the menu is found once it opens; the about item is
             // clicked.
             MenuOnScreen items("Restarted_SystemMenu_About_menu", CDlgTop::ID_MENU_ABOUT);
             Click(Top(CDlgTop::IDC_BTN_CONFIG));
             EXPECT_TRUE(items.Wait()) << "the system menu did not open";
             // The third item is its text followed by a space and the main window's title.
             EXPECT_EQ(items.Items(),
                       QStringList({menu[0], menu[1],
                                    menu[2] + QStringLiteral(" ") + Main()->windowTitle()}));
             EXPECT_TRUE(open.Wait(kRowWaitMs)) << "the about box did not open";
         }});
    rows->push_back(
        {"Restarted_ChannelMenu",
         "after the restart a channel window's menu reads the chosen language's texts", [] {
             ASSERT_TRUE(InRestartedRun());
             EnsurePlaying();
             const int window = 1;
             // The thirteen texts of the channel menu's fixed items, in their order.
             QStringList expected = LanguageTexts({10609, 10610, 10611, 10638, 10639, 10646, 10647,
                                                   10643, 10644, 10601, 10620, 10668, 10669});
             const QStringList file = LanguageTexts({10039, 20604, 10004});
             // The file name of the recording's file shown in window 1.
             const QString name = QFileInfo(PathOf(Shown().group, window)).fileName();
             expected
                 << QStringLiteral("%1 %2%3:%4").arg(file[0], file[2]).arg(window + 1).arg(name)
                 << QStringLiteral("%1 %2%3:%4").arg(file[1], file[2]).arg(window + 1).arg(name);
             // The window chosen with a click first: the file items follow the chosen window.
             testsupport::ScreenClick(Video()->GetChannelWnd(window)->GetPictureWindow());
             // kCmdNineWindows is the item clicked to close the menu once its texts are read.
             MenuOnScreen items("Restarted_ChannelMenu_menu", kCmdNineWindows);
             testsupport::ScreenClick(Video()->GetChannelWnd(window)->GetPictureWindow(), QPoint(),
                                      Qt::RightButton);
             EXPECT_TRUE(items.Wait()) << "the channel menu did not open";
             EXPECT_EQ(items.Items(), expected);
         }});
    rows->push_back(
        {"Restarted_CloseQuestion",
         "after the restart the close question reads the chosen language's text; answered "
         "Cancel, the program goes on",
         [] {
             ASSERT_TRUE(InRestartedRun());
             // The close question in the chosen language.
             const QString question = LanguageTexts({11113}).at(0);
             const size_t boxes = g_rig->boxes.size();
             // Cancel is queued so the program stays open after the question.
             g_rig->answers.push_back(IDCANCEL);
             Click(Top(CDlgTop::IDC_BTN_CLOSE));
             ASSERT_TRUE(Wait([&] { return g_rig->boxes.size() > boxes; }));
             EXPECT_EQ(g_rig->boxes.back(), question);
             // A quiet time lets any close that would follow happen before the window is checked.
             QTest::qWait(kQuietMs);
             EXPECT_TRUE(Viewable(Main())) << "the window left the screen";
         }});
}

}  // namespace

// The table's rows in order: top bar, file panel, record menu, dialogs and folder change, then the
// language restart after every row of the first run, and the rows for the restarted program, which
// assert they run after it.
std::vector<Row> TableRows() {
    std::vector<Row> rows;
    TopBarRows(&rows);
    FilePanelRows(&rows);
    RecordMenuRows(&rows);
    DialogRows(&rows);
    FolderChangeRows(&rows);
    RestartRows(&rows);
    RestartedRows(&rows);
    return rows;
}
