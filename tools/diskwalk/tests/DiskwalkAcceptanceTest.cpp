// Diskwalk's acceptance table: the program starts through its own start-up on a disk image
// mkdisk writes at test time, and every row is one thing the operator does with the window
// (a button, a tick, a double click, a key, the Help menu, a message box answered with its
// button or key, the window manager's close request), read back where the operator meets it:
// the window on the screen, the tree as it shows, the information box, the message boxes, the
// files written (ASF files probed, the detail file, the log) and the disk image's bytes.
//
// ctest starts the table once per row (one program per row), so no row depends on another;
// a row that closes the program ends its own run. Screenshots of every window the operator
// sees go to build/test-shots/diskwalk-acceptance/.
#include <limits.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AboutDlg.h"
#include "AsfProbe.h"
#include "DiskWriter.h"
#include "DiskwalkApp.h"
#include "DiskwalkDlg.h"
#include "QtTestSupport.h"
#include "RowWatchdog.h"
#include "ScreenInput.h"
#include "SmallDisk.h"
#include "SyntheticPicture.h"
#include "TestSupport.h"
// Last: Xlib's macros would clash with the names above.
#include "XWindowDriver.h"

namespace {

using Strings = std::vector<std::string>;

// A wait for an effect a row caused; a loaded machine stays far below it.
constexpr int kWaitMs = 60000;
// A row that holds the export or a search releases it at the latest after this.
constexpr auto kHoldLimit = std::chrono::seconds(120);
// The window's thread counts as waiting when it leaves a posted call unanswered this long.
constexpr auto kStallLimit = std::chrono::seconds(3);

// Answers to the next message boxes, beside the buttons' own values (QMessageBox::Ok, Cancel,
// Yes, No; each clicked on its button): the box's keys.
constexpr int kPressEnter = -1;
constexpr int kPressEscape = -2;

struct Box {
    std::string caption;
    std::string text;
};

// What the rows share with the program's run.
struct Table {
    std::string work;      // the program's working folder: log, detail and exported files
    std::string image;     // the disk image the program starts on (NormalPlan)
    std::string other;     // a second image, one recording on 2031-07-09
    std::string partless;  // a disk without media part
    std::string damaged;   // a recording whose second frame is damaged
    std::vector<uint8_t> normalBytes;
    mkdisk::DiskPlan normalPlan;  // what the image holds, frame by frame
    uint64_t mediaHeader = 0;     // the media part header's offset in the image
    std::deque<int> answers;
    std::vector<Box> boxes;
    // Runs just before the next box is answered (a row that must let go of the export first).
    std::function<void()> beforeAnswer;
    int result = 1;
    std::atomic<bool> finished{false};
    // The table's mounts are its own (a private mount namespace): a row may mount a small
    // disk that nothing outside sees; false without the right to make one.
    bool ownMounts = false;
};
Table* g_table = nullptr;

// ---- what the operator meets --------------------------------------------------------------------

CDiskwalkDlg* Dlg() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<CDiskwalkDlg*>(w))
            return dlg;
    return nullptr;
}

QPushButton* Button(int id) {
    return Dlg()->findChild<QPushButton*>(QString::number(id));
}

bool Wait(const std::function<bool()>& done, int ms = kWaitMs) {
    return QTest::qWaitFor(done, ms);
}

std::string Lines() {
    return Dlg()->Information()->toPlainText().toStdString();
}

bool HasLine(const std::string& text) {
    return Lines().find(text) != std::string::npos;
}

bool WaitLine(const std::string& text) {
    return Wait([&] { return HasLine(text); });
}

QImage ScreenNow() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32)
                  : QImage();
}

// How much of the widget's own rendering the screen shows where the widget lies (0 to 1).
double ShownShare(const QImage& screen, QWidget* widget) {
    if (!widget || !widget->isVisible())
        return 0;
    const QImage own = widget->grab().toImage().convertToFormat(screen.format());
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    long same = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QPoint on(at.x() + x, at.y() + y);
            same += screen.rect().contains(on) && screen.pixel(on) == own.pixel(x, y);
        }
    return own.isNull() ? 0 : same / double(own.width() * own.height());
}

// The screen shows the widget as it paints itself now: its last change is on the screen.
bool Painted(const QImage& screen, QWidget* widget) {
    return ShownShare(screen, widget) > 0.97;
}

QString CurrentRow() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return QStringLiteral("end");
    const QString name = QString::fromUtf8(test->name());
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// Waits until the screen shows what `shows` looks for and keeps that very screen as
// diskwalk-acceptance/<row>_<state>.png (the last one looked at when it never did).
bool WaitForScreen(const QString& state, const std::function<bool(const QImage&)>& shows) {
    QElapsedTimer waited;
    waited.start();
    // Not a frame from before what the row did.
    testsupport::ScreenDrawn();
    QImage screen = ScreenNow();
    bool seen = shows(screen);
    while (!seen && waited.elapsed() < kWaitMs) {
        QTest::qWait(100);
        screen = ScreenNow();
        seen = shows(screen);
    }
    QDir().mkpath(testsupport::TestShotFolder() + QStringLiteral("/diskwalk-acceptance"));
    EXPECT_FALSE(testsupport::SaveTestShot(
                     screen, QStringLiteral("diskwalk-acceptance/%1_%2").arg(CurrentRow(), state))
                     .isEmpty());
    return seen;
}

// The main window shows its last change.
bool WindowShown(const QString& state) {
    return WaitForScreen(state, [](const QImage& s) { return Painted(s, Dlg()); });
}

// The X server shows the window (mapped and viewable).
bool Viewable(QWidget* window) {
    testsupport::XWindowDriver x;
    XWindowAttributes attributes{};
    return x.IsOpen() && window && window->windowHandle() &&
           XGetWindowAttributes(x.Connection(), window->winId(), &attributes) &&
           attributes.map_state == IsViewable;
}

// ---- the tree as it shows
// ------------------------------------------------------------------------

QTreeWidget* Tree() {
    return Dlg()->Tree();
}

QTreeWidgetItem* Root() {
    return Tree()->topLevelItem(0);
}

// The entry under `parent` whose text begins with `prefix`.
QTreeWidgetItem* Entry(const std::string& prefix, QTreeWidgetItem* parent = nullptr) {
    if (!parent)
        parent = Root();
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0).toStdString().rfind(prefix, 0) == 0)
            return parent->child(i);
    return nullptr;
}

Strings Texts(QTreeWidgetItem* parent) {
    Strings out;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        out.push_back(parent->child(i)->text(0).toStdString());
    return out;
}

// A point on the entry's text, where the operator clicks it.
QPoint TextPoint(QTreeWidgetItem* item) {
    Tree()->scrollToItem(item);
    const QRect rect = Tree()->visualItemRect(item);
    const int width = Tree()->fontMetrics().horizontalAdvance(item->text(0));
    return QPoint(std::min(rect.right() - 4, rect.right() - width / 2), rect.center().y());
}

// The check box of the entry as the style lays it out, in the view's coordinates.
QRect CheckRect(QTreeWidgetItem* item) {
    QStyleOptionViewItem option;
    option.initFrom(Tree()->viewport());
    option.rect = Tree()->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text(0);
    option.widget = Tree();
    return Tree()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, Tree());
}

// The middle of the entry's check box.
QPoint CheckPoint(QTreeWidgetItem* item) {
    Tree()->scrollToItem(item);
    return CheckRect(item).center();
}

void ClickEntry(QTreeWidgetItem* item) {
    testsupport::ScreenClick(Tree()->viewport(), TextPoint(item));
}

void ClickTick(QTreeWidgetItem* item) {
    testsupport::ScreenClick(Tree()->viewport(), CheckPoint(item));
}

void DoubleClick(QTreeWidgetItem* item) {
    testsupport::ScreenDoubleClick(Tree()->viewport(), TextPoint(item));
}

// The entry shows its children: when folded, it is chosen and opened with the Right key.
void Unfold(QTreeWidgetItem* item) {
    if (item->isExpanded())
        return;
    ClickEntry(item);
    testsupport::ScreenKey(Qt::Key_Right);
}

void Click(QWidget* w) {
    ASSERT_TRUE(w && w->isVisible() && w->isEnabled());
    testsupport::ScreenClick(w);
}

void ClickButton(int id) {
    Click(Button(id));
}

// SEARCH BY TIME, and the days it lists.
void SearchByTime() {
    ClickButton(CDiskwalkDlg::IDC_SEARCH_BY_TIME);
    ASSERT_TRUE(WaitLine("Days Record\n")) << Lines();
    ASSERT_NE(nullptr, Root());
}

void SearchInOrder() {
    ClickButton(CDiskwalkDlg::IDC_SEARCH_IN_ORDER);
    ASSERT_TRUE(WaitLine("Units Record\n")) << Lines();
    ASSERT_NE(nullptr, Root());
}

// The entry is double clicked and shows the recordings listed under it.
void ListUnder(QTreeWidgetItem* item) {
    ASSERT_NE(nullptr, item);
    const std::string text = item->text(0).toStdString();
    DoubleClick(item);
    ASSERT_TRUE(WaitLine("Start to Search: " + text + "\n")) << Lines();
    ASSERT_TRUE(Wait([&] { return item->childCount() > 0; })) << Lines();
    Unfold(item);
}

// EXPORT, and its end.
void Export() {
    ClickButton(CDiskwalkDlg::IDC_EXPORT);
    ASSERT_TRUE(WaitLine("ALL FINISHED\n")) << Lines();
}

// The check state the screen shows in the entry's box: "x" ticked, "-" partly, "." unticked
// (the style's drawing of each state that comes closest), " " when the entry has no box.
std::string DrawnTick(const QImage& screen, QTreeWidgetItem* item) {
    if (!item->data(0, Qt::CheckStateRole).isValid())
        return " ";
    const QRect box = CheckRect(item);
    const QImage shown =
        screen.copy(QRect(Tree()->viewport()->mapToGlobal(box.topLeft()), box.size()));
    // An area of one colour holds no box at all (the list is not drawn there yet).
    bool plain = true;
    for (int y = 0; plain && y < shown.height(); ++y)
        for (int x = 0; plain && x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = shown.pixel(0, 0);
            plain = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                        std::abs(qBlue(a) - qBlue(b)) <
                    60;
        }
    if (plain)
        return "?";
    std::string best = "?";
    long least = -1;
    const std::pair<const char*, QStyle::StateFlag> states[] = {
        {".", QStyle::State_Off}, {"-", QStyle::State_NoChange}, {"x", QStyle::State_On}};
    for (const auto& [mark, state] : states) {
        QImage drawn(box.size(), QImage::Format_RGB32);
        drawn.fill(shown.pixel(0, 0));
        QPainter painter(&drawn);
        QStyleOptionViewItem option;
        option.initFrom(Tree()->viewport());
        option.rect = drawn.rect();
        option.state = (option.state & ~(QStyle::State_On | QStyle::State_Off |
                                         QStyle::State_NoChange | QStyle::State_HasFocus)) |
                       state;
        Tree()->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &option, &painter,
                                       Tree());
        painter.end();
        long difference = 0;
        for (int y = 0; y < drawn.height() && y < shown.height(); ++y)
            for (int x = 0; x < drawn.width() && x < shown.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = shown.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
            }
        if (least < 0 || difference < least) {
            least = difference;
            best = mark;
        }
    }
    return best;
}

std::string DrawnTicks(const QImage& screen, QTreeWidgetItem* parent) {
    std::string out;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        out += DrawnTick(screen, parent->child(i));
    return out;
}

// Waits until the screen shows the check boxes of `parent`'s entries (and of `parent` itself
// in `own`, unless empty) as `ticks` says, and keeps that screen as <row>_<state>.png.
void ExpectTicksShown(const QString& state, QTreeWidgetItem* parent, const std::string& ticks,
                      const std::string& own = "") {
    std::string children, self;
    EXPECT_TRUE(WaitForScreen(state,
                              [&](const QImage& s) {
                                  children = DrawnTicks(s, parent);
                                  self = own.empty() ? own : DrawnTick(s, parent);
                                  return children == ticks && self == own;
                              }))
        << "the screen shows \"" << children << "\" under \"" << self << "\", not \"" << ticks
        << "\" under \"" << own << "\"";
}

// ---- files
// ---------------------------------------------------------------------------------------

const char kDayFolder[] = "Bus 12/2024-05-02";

std::string LogText() {
    std::string log;
    for (const std::string& name : testsupport::NamesIn("."))
        if (name.rfind("logfile-", 0) == 0)
            log += testsupport::ReadFileText(name);
    return log;
}

Strings NamesIn(const std::string& folder, const std::string& prefix = "") {
    Strings out;
    for (const std::string& name : testsupport::NamesIn(folder))
        if (name.rfind(prefix, 0) == 0)
            out.push_back(name);
    return out;
}

// Each file reads back as an ASF file with its video, audio and status streams.
void ExpectAsfFiles(const std::string& folder, const Strings& names) {
    EXPECT_EQ(names, NamesIn(folder));
    for (const std::string& name : names) {
        asfprobe::Report r = asfprobe::Probe(folder + "/" + name);
        ASSERT_TRUE(r.ok) << name << ": " << r.error;
        EXPECT_EQ(3u, r.streams.size()) << name;
        EXPECT_FALSE(r.PacketsOf("video").empty()) << name;
    }
}

uint32_t Le32(const std::vector<uint8_t>& b, uint64_t at) {
    return at + 4 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 |
                                    uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24
                              : 0;
}

// The recording of `channel` starting at `start` as the image holds it.
const mkdisk::PlannedRecording* OnDisk(uint32_t channel, uint32_t start) {
    for (const mkdisk::PlannedUnit& unit : g_table->normalPlan.units)
        for (const mkdisk::PlannedRecording& rec : unit.recordings)
            if (rec.channel == channel && rec.start == start)
                return &rec;
    return nullptr;
}

// "YYYY-MM-DD hh:mm:ss" of a time in seconds since 1970.
std::string DateText(uint64_t seconds) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(qint64(seconds), QTimeZone::utc());
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString();
}

// The date and time a 68-byte status record carries (its last position report's).
std::string RecordDate(const std::string& record) {
    if (record.size() < 67)
        return "";
    auto byte = [&](size_t at) { return int(uint8_t(record[at])); };
    char text[32];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", byte(60) | byte(61) << 8, byte(62),
             byte(63), byte(64), byte(65), byte(66));
    return text;
}

// The exported file holds the recording `rec` as the disk holds it, and nothing else: its
// pictures, decoded, are the recording's frames from its first key frame to its last frame, in
// order, each tagged with the recording's channel; each picture is stamped with its recorded
// time from that key frame, so the file plays as long as the span the entry names; its status
// records are dated from the recording's first position report to its last.
void ExpectHoldsTheRecording(const std::string& path, const mkdisk::PlannedRecording& rec) {
    ASSERT_NE(0u, rec.frames.size());
    // What the disk holds: the video frames from the first key frame, and the times of its
    // position reports (the information frames of sub-type 0).
    std::vector<int64_t> stamps;
    std::vector<uint64_t> reports;
    uint64_t first = 0;
    for (const mkdisk::PlannedFrame& f : rec.frames) {
        if (f.type == 1 && first == 0)
            first = f.timeUs;
        if (first == 0)
            continue;
        if (f.type <= 2)
            stamps.push_back(int64_t(f.timeUs - first) / 1000);
        if (f.type == 5 && f.data.size() >= 4 && f.data[0] == 0)
            reports.push_back(f.timeUs / 1000000);
    }
    ASSERT_GE(stamps.size(), 2u);
    ASSERT_FALSE(reports.empty());
    const int64_t period = stamps[1] - stamps[0];
    // The span the entry names, as the operator asked for it.
    ASSERT_EQ(int64_t(rec.end - rec.start) * 1000, stamps.back() + period)
        << "the test recording fills its span";

    asfprobe::Report r = asfprobe::Probe(path);
    ASSERT_TRUE(r.ok) << r.error;
    const asfprobe::Stream* video = r.ByType("video");
    ASSERT_NE(nullptr, video);
    std::vector<int64_t> shown;
    for (const asfprobe::Packet& p : r.PacketsOf("video"))
        shown.push_back(p.ptsMs);
    EXPECT_EQ(stamps, shown) << "the pictures' times in the file";
    if (!shown.empty()) {
        EXPECT_EQ(int64_t(rec.end - rec.start) * 1000, shown.back() + period)
            << "the file plays for " << shown.back() + period << " ms";
    }

    std::string error;
    const auto pictures = asfprobe::VideoLuma(path, video->width, video->height, &error);
    ASSERT_EQ(stamps.size(), pictures.size()) << error;
    std::vector<int> numbers, tags;
    for (const std::vector<uint8_t>& luma : pictures) {
        int tag = -1;
        numbers.push_back(SyntheticPicture::ReadFrameNumber(luma.data(), video->width, video->width,
                                                            video->height, &tag));
        tags.push_back(tag);
    }
    std::vector<int> wantNumbers(stamps.size());
    for (size_t i = 0; i < stamps.size(); ++i)
        wantNumbers[i] = int((first / 1000 + uint64_t(stamps[i]) - uint64_t(rec.start) * 1000) /
                             uint64_t(period));
    EXPECT_EQ(wantNumbers, numbers) << "the pictures' frame numbers";
    EXPECT_EQ(std::vector<int>(stamps.size(), int(rec.channel % 16)), tags)
        << "the pictures' channel tags";
    if (!numbers.empty()) {
        EXPECT_EQ(0, numbers.front()) << "the first picture";
        EXPECT_EQ(int(rec.end - rec.start) * 1000 / period - 1, numbers.back())
            << "the last picture";
    }

    // The status records: 24 bytes for a sub-type 1 report, else 68, dated.
    const std::string status = asfprobe::DataBytes(path, &error);
    ASSERT_TRUE(error.empty()) << error;
    std::vector<std::string> dates;
    size_t at = 0;
    for (const asfprobe::Packet& p : r.PacketsOf("data")) {
        if (p.size == 68 && at + 68 <= status.size())
            dates.push_back(RecordDate(status.substr(at, 68)));
        at += size_t(p.size);
    }
    EXPECT_EQ(status.size(), at);
    ASSERT_FALSE(dates.empty());
    EXPECT_EQ(DateText(reports.front()), dates.front()) << "the first status record's date";
    EXPECT_EQ(DateText(reports.back()), dates.back()) << "the last status record's date";
}

// ---- holding the export and the search where a row looks at them
// ----------------------------------

struct Hold {
    std::mutex lock;
    std::condition_variable cv;
    std::atomic<bool> held{false};
    bool release = false;

    void Wait() {
        std::unique_lock<std::mutex> guard(lock);
        held = true;
        cv.wait_for(guard, kHoldLimit, [this] { return release; });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> guard(lock);
            release = true;
        }
        cv.notify_all();
    }
};
Hold g_exportHold;
Hold g_searchHold;

// Lets the held export go on once the window's thread waits for it (it stops answering
// calls posted to it): the window has then taken the operator's answer and asked the export
// to stop, so the export meets that request in the file it holds.
void ReleaseWhenTheWindowWaits() {
    std::thread([] {
        for (;;) {
            auto answered = std::make_shared<std::atomic<bool>>(false);
            QMetaObject::invokeMethod(
                qApp, [answered] { *answered = true; }, Qt::QueuedConnection);
            const auto asked = std::chrono::steady_clock::now();
            while (!*answered && std::chrono::steady_clock::now() - asked < kStallLimit)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!*answered)
                break;
        }
        g_exportHold.Release();
    }).detach();
}

// The next export stops inside its first file (after ten frames) until released.
void HoldExport() {
    CDiskwalkDlg::SetFrameHookForTests([](int written) {
        if (written == 10)
            g_exportHold.Wait();
    });
}

// ---- windows the program opens in a loop of their own
// ---------------------------------------------

template <class T>
T* ShownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w);
            t && t->isVisible() && t->windowHandle() && t->windowHandle()->isExposed())
            return t;
    return nullptr;
}

// Once a window of kind T shows, `handle` runs once with it (from the program's own event
// loop, as the window runs a loop of its own).
template <class T>
void WhenShown(std::function<void(T*)> handle) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handle] {
        T* window = ShownWindow<T>();
        if (!window)
            return;
        poll->stop();
        handle(window);
        poll->deleteLater();
    });
    poll->start(50);
}

// Chooses a disk image with IMAGE... and its file dialog: the path typed into the name field
// and taken with the dialog's Open button.
void ChooseImage(const std::string& path) {
    bool answered = false;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        WaitForScreen(QStringLiteral("file_dialog"),
                      [dialog](const QImage& s) { return Painted(s, dialog); });
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        EXPECT_NE(nullptr, name);
        EXPECT_NE(nullptr, open);
        if (name && open) {
            testsupport::ScreenTypeInto(name, QString::fromStdString(path));
            // The list of names the field offers as it is typed in takes the first click
            // beside it (a click in the field closes it), and Enter too: the button is clicked
            // until the dialog took the name.
            QPointer<QFileDialog> shown(dialog);
            for (int tries = 0; tries < 5 && shown && shown->isVisible(); ++tries) {
                if (QApplication::activePopupWidget())
                    testsupport::ScreenClick(name, QPoint(name->width() - 4, name->height() / 2));
                if (open->isEnabled())
                    testsupport::ScreenClick(open);
            }
        }
        answered = true;
    });
    ClickButton(CDiskwalkDlg::IDC_IMAGE);
    ASSERT_TRUE(Wait([&] { return answered && !ShownWindow<QFileDialog>(); }));
    ASSERT_TRUE(WaitLine("Disk Image: " + path + "\n")) << Lines();
}

// Answers the program's message boxes as the operator does: each box is looked at once it is
// on the screen and painted (its screenshot kept), then the button of the next queued answer
// is clicked (or its key typed). With no answer queued, OK when the box has it, else its
// Cancel or No.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QObject* parent) : QObject(parent) {
        connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start(50);
    }

private:
    void Poll() {
        if (m_busy)
            return;
        QMessageBox* box = ShownWindow<QMessageBox>();
        if (!box)
            return;
        m_busy = true;
        Answer(box);
        m_busy = false;
    }

    void Answer(QMessageBox* box) {
        const QString row = CurrentRow();
        m_count = row == m_row ? m_count + 1 : 1;
        m_row = row;
        EXPECT_TRUE(WaitForScreen(QStringLiteral("box%1").arg(m_count),
                                  [box](const QImage& s) { return Painted(s, box); }));
        g_table->boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
        int answer = box->button(QMessageBox::Ok) ? int(QMessageBox::Ok) : 0;
        if (!g_table->answers.empty()) {
            answer = g_table->answers.front();
            g_table->answers.pop_front();
        }
        if (g_table->beforeAnswer) {
            g_table->beforeAnswer();
            g_table->beforeAnswer = nullptr;
        }
        if (answer == kPressEnter || answer == kPressEscape) {
            PressKey(box, answer == kPressEnter ? Qt::Key_Return : Qt::Key_Escape);
            return;
        }
        QAbstractButton* button =
            answer ? box->button(QMessageBox::StandardButton(answer)) : box->escapeButton();
        if (!button) {
            ADD_FAILURE() << "the box \"" << box->text().toStdString()
                          << "\" has no button for answer " << answer;
            PressKey(box, Qt::Key_Escape);
            return;
        }
        testsupport::ScreenClick(button);
    }

    // The box's key, typed once the box has the keyboard.
    static void PressKey(QMessageBox* box, Qt::Key key) {
        if (testsupport::ScreenGiveKeyboard(box))
            testsupport::ScreenKey(key);
    }

    QTimer m_poll;
    bool m_busy = false;
    QString m_row;
    int m_count = 0;
};

// ---- the rows
// ------------------------------------------------------------------------------------

struct Row {
    std::string name;
    std::string effect;
    std::function<void()> act;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

const Strings kDays{"2024-05-02", "2024-05-03", "2040-01-15"};
const Strings kDayFiles{"T081542000000.asf", "T081542000300.asf", "T081542001200.asf"};

// The format rows: FORMAT, its questions answered, and what the image holds afterwards.
void FormatAnswered(const std::deque<int>& answers, bool formats) {
    SearchByTime();
    const uint64_t before = testsupport::FileDigest(g_table->image);
    g_table->answers = answers;
    ClickButton(CDiskwalkDlg::IDC_FORMAT);
    const std::vector<uint8_t> after = testsupport::ReadFileBytes(g_table->image);
    ASSERT_FALSE(g_table->boxes.empty());
    EXPECT_EQ("Warning", g_table->boxes[0].caption);
    EXPECT_EQ(0u, g_table->boxes[0].text.find("Are you sure you want to format it?\n\n" +
                                              g_table->image));
    if (!formats) {
        EXPECT_TRUE(WaitLine("No Format Part\n")) << Lines();
        EXPECT_FALSE(HasLine("Format ret"));
        EXPECT_EQ(before, testsupport::FileDigest(g_table->image)) << "the image changed";
        for (const Box& box : g_table->boxes)
            EXPECT_EQ(std::string::npos, box.text.find("Format Finished"));
        // The listing stays as it was.
        EXPECT_EQ(kDays, Texts(Root()));
        EXPECT_TRUE(WindowShown(QStringLiteral("kept")));
        return;
    }
    ASSERT_EQ(3u, g_table->boxes.size());
    EXPECT_EQ(
        0u, g_table->boxes[1].text.find("Formatting erases every recording on\n" + g_table->image));
    EXPECT_EQ("Format Finished", g_table->boxes[2].text);
    EXPECT_TRUE(HasLine("Format Media Part\nFormat ret = 0\n")) << Lines();
    // The media part header only: no unit, no first unit, formatted once more.
    const std::vector<uint8_t>& was = g_table->normalBytes;
    const uint64_t h = g_table->mediaHeader;
    ASSERT_EQ(was.size(), after.size());
    EXPECT_EQ(0u, Le32(after, h + 12));
    EXPECT_EQ(0u, Le32(after, h + 16));
    EXPECT_EQ(Le32(was, h + 20) + 1, Le32(after, h + 20));
    size_t changedElsewhere = 0;
    for (size_t i = 0; i < after.size(); ++i)
        changedElsewhere += (i < h + 12 || i >= h + 24) && after[i] != was[i];
    EXPECT_EQ(0u, changedElsewhere);
    // The tree is emptied; a new search finds nothing.
    EXPECT_EQ(nullptr, Root());
    SearchByTime();
    EXPECT_TRUE(HasLine("Get 0 Days Record\n"));
    EXPECT_EQ(0, Root()->childCount());
    EXPECT_TRUE(WindowShown(QStringLiteral("formatted")));
}

// The program works in a folder on a small disk of `options` (its working folder is first
// written by the first line of its log, so one changed before that is the folder it was
// started from) and exports a day there: the log's failure, `told` followed by `why`, comes
// as a line and as the first box, the export's own failures after it, and no log file is left.
void ExportWithoutLog(const testsupport::SmallDisk::Options& options, const std::string& told,
                      const std::string& why) {
    if (!g_table->ownMounts)
        GTEST_SKIP() << "no file system can be mounted here";
    char work[PATH_MAX];
    ASSERT_TRUE(getcwd(work, sizeof work));
    testsupport::SmallDisk disk(g_table->work + "/small", options);
    if (!disk.Ready())
        GTEST_SKIP() << "no small disk can be made here";
    ASSERT_EQ(0, chdir(disk.Target().c_str()));
    SearchByTime();
    ClickTick(Entry("2024-05-02"));
    ClickButton(CDiskwalkDlg::IDC_EXPORT);
    EXPECT_TRUE(WaitLine("ALL FINISHED\n")) << Lines();
    EXPECT_TRUE(Wait([] { return g_table->boxes.size() >= 2; }));
    EXPECT_TRUE(HasLine(told)) << Lines();
    EXPECT_TRUE(NamesIn(".", "logfile-").empty());
    ASSERT_EQ(2u, g_table->boxes.size());
    EXPECT_EQ("Warning", g_table->boxes[0].caption);
    EXPECT_EQ(0u, g_table->boxes[0].text.find(told)) << g_table->boxes[0].text;
    EXPECT_NE(std::string::npos, g_table->boxes[0].text.find(why)) << g_table->boxes[0].text;
    EXPECT_EQ("Export Failed", g_table->boxes[1].caption);
    // Every file failed: no folder the export made for them is left, empty, behind.
    EXPECT_EQ(Strings{}, NamesIn(".")) << Lines();
    EXPECT_TRUE(WindowShown(QStringLiteral("told")));
    ASSERT_EQ(0, chdir(work));
}

// The program works in a folder on a full small disk and is asked for the disk's description
// twice: each time a warning box says it failed, names the file and why, and no file is
// left, not even an empty one under the description's name.
void DetailOnAFullDisk() {
    if (!g_table->ownMounts)
        GTEST_SKIP() << "no file system can be mounted here";
    char work[PATH_MAX];
    ASSERT_TRUE(getcwd(work, sizeof work));
    testsupport::SmallDisk disk(g_table->work + "/small", {});
    if (!disk.Ready())
        GTEST_SKIP() << "no small disk can be made here";
    ASSERT_EQ(0, chdir(disk.Target().c_str()));
    std::vector<Box> told;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ClickButton(CDiskwalkDlg::IDC_DETAIL);
        ASSERT_TRUE(Wait([&] {
            size_t n = 0;
            for (const Box& b : g_table->boxes)
                n += b.text.rfind("Export Disk Detail", 0) == 0;
            return n >= static_cast<size_t>(attempt);
        })) << Lines();
    }
    for (const Box& b : g_table->boxes) {
        if (b.text.rfind("Export Disk Detail", 0) == 0)
            told.push_back(b);
    }
    ASSERT_EQ(2u, told.size());
    for (const Box& b : told) {
        EXPECT_EQ("Warning", b.caption);
        EXPECT_EQ(0u, b.text.find("Export Disk Detail Failed: ./diskdetail-")) << b.text;
        EXPECT_NE(std::string::npos, b.text.find(".txt: No space left on device")) << b.text;
    }
    EXPECT_EQ(Strings{}, NamesIn("."));
    EXPECT_TRUE(WindowShown(QStringLiteral("detail_failed")));
    ASSERT_EQ(0, chdir(work));
}

// The export is held inside its first file: the window shows its progress and CANCEL.
void ExportHeld() {
    HoldExport();
    SearchByTime();
    ClickTick(Entry("2024-05-02"));
    ExpectTicksShown(QStringLiteral("ticked"), Root(), "x..");
    ClickButton(CDiskwalkDlg::IDC_EXPORT);
    ASSERT_TRUE(Wait([] { return g_exportHold.held.load(); }));
    // The lines the export wrote before it stopped reach the window through its queue.
    ASSERT_TRUE(WaitLine("Start to Export:\n./Bus 12/2024-05-02/T081542000300.asf\n.")) << Lines();
    ASSERT_TRUE(WaitForScreen(QStringLiteral("exporting"), [](const QImage& s) {
        return Painted(s, Dlg()) && Dlg()->Progress()->isVisible() &&
               Dlg()->Progress()->text() == QStringLiteral("File 1 of 3") &&
               Button(CDiskwalkDlg::IDC_CANCEL_EXPORT)->isVisible();
    }));
}

// The program's window is no longer on the screen (the close ended the program's run).
void ExpectClosed() {
    QPointer<CDiskwalkDlg> dlg = Dlg();
    const QRect area(dlg ? dlg->mapToGlobal(QPoint(0, 0)) : QPoint(), dlg ? dlg->size() : QSize());
    EXPECT_TRUE(Wait([&] { return !dlg || !Viewable(dlg); })) << "the window is still open";
    EXPECT_TRUE(WaitForScreen(QStringLiteral("closed"), [&](const QImage& s) {
        // Nothing of the window is left where it was.
        const QImage part = s.copy(area);
        return part.isNull() || part.pixel(part.width() / 2, part.height() / 2) ==
                                    s.pixel(s.width() - 1, s.height() - 1);
    }));
}

std::vector<Row> TableRows() {
    return {
        {"SearchByTime_ListsTheDays",
         "under \"Partition\" (no box) the three recorded days, unticked, in disk order",
         [] {
             SearchByTime();
             EXPECT_EQ("Partition", Root()->text(0).toStdString());
             EXPECT_EQ(kDays, Texts(Root()));
             ExpectTicksShown(QStringLiteral("listed"), Root(), "...", " ");
             EXPECT_TRUE(HasLine("Get Media Part Count = 1\nGet 3 Days Record\n")) << Lines();
             EXPECT_TRUE(Button(CDiskwalkDlg::IDC_SEARCH_BY_TIME)->isEnabled());
             EXPECT_TRUE(WindowShown(QStringLiteral("listed")));
         }},
        {"SearchInOrder_ListsTheUnits", "the three units with their starts, without boxes; no days",
         [] {
             SearchInOrder();
             EXPECT_EQ(
                 Strings({"block10000 (2024-05-02 08:00:00)", "block10001 (2024-05-03 10:00:00)",
                          "block10002 (2040-01-15 12:00:00)"}),
                 Texts(Root()));
             ExpectTicksShown(QStringLiteral("listed"), Root(), "   ", " ");
             EXPECT_TRUE(HasLine("Get Media Part Count = 1\nGet 3 Units Record\n")) << Lines();
             EXPECT_TRUE(WindowShown(QStringLiteral("listed")));
         }},
        {"Tree_ClickSelectsAnEntry",
         "the clicked day is drawn in the selection colour, the others are not",
         [] {
             SearchByTime();
             QTreeWidgetItem* day = Entry("2024-05-03");
             ClickEntry(day);
             // The window may count as active or not: no window manager says which.
             const QPalette palette = Tree()->palette();
             const QColor colours[] = {palette.color(QPalette::Active, QPalette::Highlight),
                                       palette.color(QPalette::Inactive, QPalette::Highlight)};
             auto share = [&](const QImage& s, QTreeWidgetItem* item) {
                 QRect r = Tree()->visualItemRect(item);
                 r.moveTopLeft(Tree()->viewport()->mapToGlobal(r.topLeft()));
                 long n = 0;
                 for (int y = r.top(); y <= r.bottom(); ++y)
                     for (int x = r.left(); x <= r.right(); ++x)
                         n +=
                             s.pixel(x, y) == colours[0].rgb() || s.pixel(x, y) == colours[1].rgb();
                 return n / double(r.width() * r.height());
             };
             EXPECT_TRUE(WaitForScreen(QStringLiteral("selected"), [&](const QImage& s) {
                 // The row's rectangle spans the view; the colour lies behind its text.
                 return share(s, day) > 0.05 && share(s, Entry("2024-05-02")) < 0.01 &&
                        share(s, Entry("2040-01-15")) < 0.01;
             }));
         }},
        {"Tree_DoubleClickADay_ListsItsRecordings",
         "the day's three recordings under it, named by start and channel, unticked",
         [] {
             SearchByTime();
             ListUnder(Entry("2024-05-02"));
             const Strings texts = Texts(Entry("2024-05-02"));
             ASSERT_EQ(3u, texts.size());
             EXPECT_EQ(0u, texts[0].find("T081542000300.asf    08:15:42~08:15:44    (00000601 "));
             EXPECT_EQ(0u, texts[1].find("T081542000000.asf    08:15:42~08:15:44"));
             EXPECT_EQ(0u, texts[2].find("T081542001200.asf    08:15:42~08:15:44    (00001803 "));
             ExpectTicksShown(QStringLiteral("listed"), Entry("2024-05-02"), "...", ".");
             EXPECT_TRUE(
                 HasLine("Start to Search: 2024-05-02\nGet 3 Records\n"
                         "Getting Info of Record...\n"))
                 << Lines();
             EXPECT_EQ(0, Entry("2024-05-03")->childCount());
             EXPECT_TRUE(WindowShown(QStringLiteral("listed")));
         }},
        {"Tree_DoubleClickAUnit_ListsItsRecordings",
         "the unit's recordings under it, each with a box",
         [] {
             SearchInOrder();
             ListUnder(Entry("block10001"));
             const Strings texts = Texts(Entry("block10001"));
             ASSERT_EQ(2u, texts.size());
             EXPECT_EQ(0u, texts[0].find("T100005000100.asf    10:00:05~10:00:07"));
             EXPECT_EQ(0u, texts[1].find("T103000000200.asf    10:30:00~10:30:02"));
             ExpectTicksShown(QStringLiteral("listed"), Entry("block10001"), "..", " ");
             EXPECT_TRUE(
                 HasLine("Start to Search: block10001 (2024-05-03 10:00:00)\n"
                         "Get 2 Records\n"))
                 << Lines();
             EXPECT_TRUE(WindowShown(QStringLiteral("listed")));
         }},
        {"Tree_DoubleClickAListedDay_DoesNothing",
         "a day that shows its recordings is not searched again",
         [] {
             SearchByTime();
             QTreeWidgetItem* day = Entry("2024-05-02");
             ListUnder(day);
             const std::string before = Lines();
             const Strings children = Texts(day);
             DoubleClick(day);
             QTest::qWait(1500);  // nothing may happen
             EXPECT_EQ(before, Lines());
             EXPECT_EQ(children, Texts(day));
         }},
        {"Tree_DoubleClickARecording_DoesNothing",
         "a recording is neither a day nor a unit: its line only, nothing under it",
         [] {
             SearchByTime();
             QTreeWidgetItem* day = Entry("2024-05-02");
             ListUnder(day);
             QTreeWidgetItem* record = day->child(0);
             const std::string text = record->text(0).toStdString();
             const std::string before = Lines();
             DoubleClick(record);
             ASSERT_TRUE(WaitLine("Start to Search: " + text + "\n"));
             QTest::qWait(1500);  // nothing more may happen
             EXPECT_EQ(before + "Start to Search: " + text + "\n", Lines());
             EXPECT_EQ(0, record->childCount());
             EXPECT_EQ(3, day->childCount());
         }},
        {"Tick_ADayNeverListed_ExportsAllItsRecordings",
         "three ASF files of the day, each with its streams; the log has the export's lines",
         [] {
             SearchByTime();
             ClickTick(Entry("2024-05-02"));
             ExpectTicksShown(QStringLiteral("ticked"), Root(), "x..");
             Export();
             ExpectAsfFiles(kDayFolder, kDayFiles);
             EXPECT_EQ(Strings({"2024-05-02"}), NamesIn("Bus 12"));
             EXPECT_TRUE(HasLine("Export Node: 1, T081542000300.asf")) << Lines();
             const std::string log = LogText();
             EXPECT_NE(std::string::npos, log.find("] Start Export\n")) << log;
             EXPECT_NE(std::string::npos, log.find("] ExportOneFile[2]: T081542000000.asf"));
             EXPECT_NE(std::string::npos, log.find("] End Export\n"));
             EXPECT_TRUE(WindowShown(QStringLiteral("exported")));
         }},
        {"Export_ARecording_HoldsItsSpanAndPictures",
         "the one recording ticked (channel 3, 08:15:42~08:15:44) becomes one ASF file: its "
         "pictures are that recording's frames from the first to the last, tagged channel 3, at "
         "their recorded times, two seconds in all; its status records are dated from "
         "2024-05-02 08:15:42",
         [] {
             SearchByTime();
             QTreeWidgetItem* day = Entry("2024-05-02");
             ListUnder(day);
             QTreeWidgetItem* item = Entry("T081542000300.asf", day);
             ASSERT_NE(nullptr, item);
             EXPECT_EQ(0u,
                       item->text(0).toStdString().find("T081542000300.asf    08:15:42~08:15:44"));
             ClickTick(item);
             ExpectTicksShown(QStringLiteral("ticked"), day, "x..", "-");
             Export();
             ExpectAsfFiles(kDayFolder, {"T081542000300.asf"});
             const mkdisk::PlannedRecording* rec =
                 OnDisk(3, mkdisk::Seconds(2024, 5, 2, 8, 15, 42));
             ASSERT_NE(nullptr, rec);
             ExpectHoldsTheRecording(std::string(kDayFolder) + "/T081542000300.asf", *rec);
             EXPECT_TRUE(WindowShown(QStringLiteral("exported")));
         }},
        {"Tick_AListedDay_TicksItsRecordings",
         "ticking the day ticks its three recordings; unticking one leaves the day partly "
         "ticked and the export writes the other two",
         [] {
             SearchByTime();
             QTreeWidgetItem* day = Entry("2024-05-02");
             ListUnder(day);
             ClickTick(day);
             ExpectTicksShown(QStringLiteral("day_ticked"), day, "xxx", "x");
             ClickTick(day->child(1));  // channel 0
             ExpectTicksShown(QStringLiteral("one_unticked"), day, "x.x", "-");
             Export();
             ExpectAsfFiles(kDayFolder, {"T081542000300.asf", "T081542001200.asf"});
         }},
        {"Tick_AllRecordingsOfADay_TicksTheDay", "ticking each recording of a day ticks the day",
         [] {
             SearchByTime();
             QTreeWidgetItem* day = Entry("2024-05-03");
             ListUnder(day);
             ClickTick(day->child(0));
             ExpectTicksShown(QStringLiteral("one_ticked"), day, "x.", "-");
             ClickTick(day->child(1));
             ExpectTicksShown(QStringLiteral("both_ticked"), day, "xx", "x");
             Export();
             ExpectAsfFiles("Bus 12/2024-05-03", {"T100005000100.asf", "T103000000200.asf"});
         }},
        {"Untick_ADay_UnticksItsRecordings",
         "unticking a ticked day unticks its recordings; the export has nothing to write",
         [] {
             SearchByTime();
             QTreeWidgetItem* day = Entry("2024-05-02");
             ListUnder(day);
             ClickTick(day);
             ExpectTicksShown(QStringLiteral("ticked"), day, "xxx", "x");
             ClickTick(day);
             ExpectTicksShown(QStringLiteral("unticked"), day, "...", ".");
             ClickButton(CDiskwalkDlg::IDC_EXPORT);
             EXPECT_TRUE(WaitLine("Nothing is ticked")) << Lines();
             EXPECT_TRUE(NamesIn(".", "Bus").empty());
         }},
        {"Tick_ARecordingOfAUnit_ExportsOnlyIt", "one file, of the ticked recording (channel 12)",
         [] {
             SearchInOrder();
             QTreeWidgetItem* unit = Entry("block10000");
             ListUnder(unit);
             ClickTick(unit->child(2));
             ExpectTicksShown(QStringLiteral("ticked"), unit, "..x", " ");
             Export();
             ExpectAsfFiles(kDayFolder, {"T081542001200.asf"});
             EXPECT_TRUE(HasLine("./Bus 12/2024-05-02/T081542001200.asf: ")) << Lines();
         }},
        {"Key_SpaceTicksTheChosenEntry",
         "Space on the chosen day ticks it; its recordings are exported",
         [] {
             SearchByTime();
             QTreeWidgetItem* day = Entry("2024-05-03");
             ClickEntry(day);
             testsupport::ScreenKey(Qt::Key_Space);
             ExpectTicksShown(QStringLiteral("ticked"), Root(), ".x.");
             Export();
             ExpectAsfFiles("Bus 12/2024-05-03", {"T100005000100.asf", "T103000000200.asf"});
         }},
        {"Export_NothingTicked_SaysSo", "a line says nothing is ticked; no folder is written",
         [] {
             SearchInOrder();
             ClickButton(CDiskwalkDlg::IDC_EXPORT);
             EXPECT_TRUE(WaitLine("Nothing is ticked: tick days or recordings to export them\n"))
                 << Lines();
             QTest::qWait(1500);  // no export may start
             EXPECT_FALSE(HasLine("Start to Export"));
             EXPECT_TRUE(NamesIn(".", "Bus").empty());
             EXPECT_EQ(std::string::npos, LogText().find("Start Export"));
         }},
        {"Export_Running_ShowsProgressAndRefusesCommands",
         "\"File 1 of 3\" and CANCEL show; the searches, EXPORT, FORMAT and IMAGE... only say "
         "\"EXPORTING,PLS WAITING...\"; the export then writes its three files",
         [] {
             ExportHeld();
             const uint64_t digest = testsupport::FileDigest(g_table->image);
             const std::string busy = "EXPORTING,PLS WAITING...\n";
             for (int id :
                  {CDiskwalkDlg::IDC_SEARCH_BY_TIME, CDiskwalkDlg::IDC_SEARCH_IN_ORDER,
                   CDiskwalkDlg::IDC_EXPORT, CDiskwalkDlg::IDC_FORMAT, CDiskwalkDlg::IDC_IMAGE}) {
                 const std::string before = Lines();
                 ClickButton(id);
                 EXPECT_EQ(before + busy, Lines()) << id;
             }
             DoubleClick(Entry("2024-05-03"));
             EXPECT_TRUE(Lines().size() >= busy.size() &&
                         Lines().substr(Lines().size() - busy.size()) == busy);
             EXPECT_EQ(kDays, Texts(Root()));
             EXPECT_EQ(0, Entry("2024-05-03")->childCount());
             EXPECT_TRUE(g_table->boxes.empty());
             EXPECT_EQ(digest, testsupport::FileDigest(g_table->image));
             g_exportHold.Release();
             ASSERT_TRUE(WaitLine("ALL FINISHED\n")) << Lines();
             ExpectAsfFiles(kDayFolder, kDayFiles);
             EXPECT_TRUE(WaitForScreen(QStringLiteral("finished"), [](const QImage& s) {
                 return Painted(s, Dlg()) && !Dlg()->Progress()->isVisible();
             }));
         }},
        {"Export_Cancel_KeepsThePartialFileOnly",
         "CANCEL ends the export in its first file: that file is kept as -partial and reads, "
         "no other file is written",
         [] {
             ExportHeld();
             ClickButton(CDiskwalkDlg::IDC_CANCEL_EXPORT);
             EXPECT_TRUE(WaitLine("Cancelling the export...\n"));
             g_exportHold.Release();
             ASSERT_TRUE(WaitLine("ALL FINISHED\n")) << Lines();
             EXPECT_TRUE(HasLine("Export Cancelled\n")) << Lines();
             const Strings files = NamesIn(kDayFolder);
             ASSERT_EQ(Strings({"T081542000300-partial.asf"}), files) << Lines();
             asfprobe::Report r = asfprobe::Probe(std::string(kDayFolder) + "/" + files[0]);
             ASSERT_TRUE(r.ok) << r.error;
             EXPECT_GE(r.packets.size(), 10u);
             EXPECT_NE(std::string::npos, LogText().find("ExportOneFile Cancelled: "));
             EXPECT_TRUE(WaitForScreen(QStringLiteral("cancelled"), [](const QImage& s) {
                 return Painted(s, Dlg()) && !Dlg()->Progress()->isVisible();
             }));
         }},
        {"Export_ADamagedRecording_IsBoxedAndMarked",
         "a box names the file that failed; its entry turns red; the good file is written, of "
         "the failed one nothing is left",
         [] {
             ChooseImage(g_table->damaged);
             SearchByTime();
             QTreeWidgetItem* day = Entry("2024-05-02");
             ListUnder(day);
             ClickTick(day);
             ClickButton(CDiskwalkDlg::IDC_EXPORT);
             ASSERT_TRUE(Wait([] { return !g_table->boxes.empty(); })) << Lines();
             EXPECT_EQ("Export Failed", g_table->boxes[0].caption);
             EXPECT_EQ(0u, g_table->boxes[0].text.find(
                               "1 of 2 files failed to export; no file was kept for them:\n\n"
                               "T081542000300.asf: ./Bus 12/2024-05-02/T081542000300.asf: the "
                               "recording is damaged"))
                 << g_table->boxes[0].text;
             ExpectAsfFiles(kDayFolder, {"T090000000100.asf"});
             const QColor red(0xC0, 0, 0);
             EXPECT_TRUE(WaitForScreen(QStringLiteral("failed"), [&](const QImage& s) {
                 if (!Painted(s, Dlg()))
                     return false;
                 QRect r = Tree()->visualItemRect(day->child(0));
                 r.moveTopLeft(Tree()->viewport()->mapToGlobal(r.topLeft()));
                 long reds = 0;
                 for (int y = r.top(); y <= r.bottom(); ++y)
                     for (int x = r.left(); x <= r.right(); ++x)
                         reds += QColor(s.pixel(x, y)) == red;
                 return reds > 20;
             }));
         }},
        {"Detail_WritesTheDescription",
         "a box names the new detail file; the file describes the disk's units",
         [] {
             ClickButton(CDiskwalkDlg::IDC_DETAIL);
             ASSERT_TRUE(WaitLine("Export Disk Detail Finish\n")) << Lines();
             const Strings files = NamesIn(".", "diskdetail-");
             ASSERT_EQ(1u, files.size());
             ASSERT_EQ(1u, g_table->boxes.size());
             EXPECT_EQ("Export Disk Detail Finish\n./" + files[0], g_table->boxes[0].text);
             EXPECT_TRUE(HasLine("Disk Detail File: ./" + files[0] + "\n"));
             const std::string text = testsupport::ReadFileText(files[0]);
             EXPECT_NE(std::string::npos, text.find("Disk: " + g_table->image + "\n")) << text;
             EXPECT_NE(std::string::npos,
                       text.find("block10000  2024-05-02 08:00:00  3 recordings"));
             EXPECT_NE(std::string::npos,
                       text.find("block10002  2040-01-15 12:00:00  1 recordings"));
             EXPECT_TRUE(WindowShown(QStringLiteral("described")));
         }},
        {"Format_ConfirmedTwice_EmptiesThePart",
         "both questions answered OK: the media part header says no units and one more "
         "format, nothing else of the image changes, the tree is emptied",
         [] {
             FormatAnswered({QMessageBox::Ok, QMessageBox::Ok}, true);
         }},
        {"Format_CancelAtTheFirstQuestion_LeavesTheImage",
         "the image is byte for byte as before; \"No Format Part\"",
         [] { FormatAnswered({QMessageBox::Cancel}, false); }},
        {"Format_CancelAtTheSecondQuestion_LeavesTheImage",
         "the image is byte for byte as before; \"No Format Part\"",
         [] {
             FormatAnswered({QMessageBox::Ok, QMessageBox::Cancel}, false);
         }},
        {"Format_EscapeAtTheFirstQuestion_LeavesTheImage",
         "Escape answers Cancel: the image is byte for byte as before",
         [] { FormatAnswered({kPressEscape}, false); }},
        {"Format_EnterAtTheFirstQuestion_LeavesTheImage",
         "Enter presses the default button, Cancel: the image is byte for byte as before",
         [] { FormatAnswered({kPressEnter}, false); }},
        {"Help_About_ShowsTheVersion",
         "the Help menu's item opens the about box \"Diskwalk, Version 1.0\"; OK closes it",
         [] {
             auto* bar = Dlg()->findChild<QMenuBar*>();
             ASSERT_NE(nullptr, bar);
             ASSERT_FALSE(bar->actions().isEmpty());
             QAction* help = bar->actions().front();
             EXPECT_EQ(QStringLiteral("&Help"), help->text());
             testsupport::ScreenClick(bar, bar->actionGeometry(help).center());
             ASSERT_TRUE(Wait([help] {
                 return help->menu() && help->menu()->isVisible() &&
                        help->menu()->windowHandle()->isExposed();
             }));
             QMenu* menu = help->menu();
             EXPECT_TRUE(WaitForScreen(QStringLiteral("menu"),
                                       [menu](const QImage& s) { return Painted(s, menu); }));
             QAction* about = nullptr;
             for (QAction* a : menu->actions())
                 if (a->text() == QStringLiteral("&About Diskwalk..."))
                     about = a;
             ASSERT_NE(nullptr, about);
             QStringList texts;
             bool shown = false;
             WhenShown<CAboutDlg>([&](CAboutDlg* box) {
                 shown = WaitForScreen(QStringLiteral("about"),
                                       [box](const QImage& s) { return Painted(s, box); });
                 for (QLabel* label : box->findChildren<QLabel*>())
                     if (!label->text().isEmpty())
                         texts << label->text();
                 auto* buttons = box->findChild<QDialogButtonBox*>();
                 QAbstractButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
                 EXPECT_NE(nullptr, ok);
                 if (ok)
                     testsupport::ScreenClick(ok);
                 else
                     box->reject();
             });
             testsupport::ScreenClick(menu, menu->actionGeometry(about).center());
             ASSERT_TRUE(Wait([] { return !ShownWindow<CAboutDlg>(); }));
             EXPECT_TRUE(shown);
             EXPECT_EQ(QStringList{QStringLiteral("Diskwalk, Version 1.0")}, texts);
             EXPECT_TRUE(WindowShown(QStringLiteral("closed_about")));
         }},
        {"Image_ChoosesAnotherDisk",
         "the window names the chosen image and the search lists its one day",
         [] {
             ChooseImage(g_table->other);
             QStringList labels;
             for (QLabel* label : Dlg()->findChildren<QLabel*>())
                 labels << label->text();
             EXPECT_TRUE(labels.contains(QStringLiteral("Disk image: ") +
                                         QString::fromStdString(g_table->other)))
                 << labels.join(QLatin1Char('|')).toStdString();
             SearchByTime();
             EXPECT_EQ(Strings({"2031-07-09"}), Texts(Root()));
             EXPECT_TRUE(WindowShown(QStringLiteral("other")));
         }},
        {"SearchByTime_ADiskWithoutMediaPart_SaysSo",
         "the box \"No Media Part\", its line, and nothing listed",
         [] {
             ChooseImage(g_table->partless);
             ClickButton(CDiskwalkDlg::IDC_SEARCH_BY_TIME);
             ASSERT_TRUE(WaitLine("No Media Part\n")) << Lines();
             ASSERT_EQ(1u, g_table->boxes.size());
             EXPECT_EQ("No Media Part", g_table->boxes[0].text);
             EXPECT_EQ(nullptr, Root());
             EXPECT_TRUE(Button(CDiskwalkDlg::IDC_SEARCH_BY_TIME)->isEnabled());
         }},
        {"Search_Long_ShowsTheBusyWindow",
         "a search that takes long shows \"Searching <image>...\" until it ends",
         [] {
             CDiskwalkDlg::SetSearchHookForTests([] { g_searchHold.Wait(); });
             bool shown = false;
             QString label;
             WhenShown<QProgressDialog>([&](QProgressDialog* busy) {
                 shown = WaitForScreen(QStringLiteral("busy"),
                                       [busy](const QImage& s) { return Painted(s, busy); });
                 label = busy->labelText();
                 g_searchHold.Release();
             });
             ClickButton(CDiskwalkDlg::IDC_SEARCH_BY_TIME);
             CDiskwalkDlg::SetSearchHookForTests(nullptr);
             EXPECT_TRUE(shown);
             EXPECT_EQ(QStringLiteral("Searching ") + QString::fromStdString(g_table->image) +
                           QStringLiteral("..."),
                       label);
             ASSERT_TRUE(WaitLine("Get 3 Days Record\n")) << Lines();
             EXPECT_EQ(kDays, Texts(Root()));
             EXPECT_TRUE(WindowShown(QStringLiteral("listed")));
         }},
        {"Close_Escape_EndsTheProgram",
         "Escape closes the window: it leaves the screen and the program ends",
         [] {
             SearchByTime();
             testsupport::ScreenKey(Qt::Key_Escape);
             ExpectClosed();
             EXPECT_TRUE(g_table->boxes.empty());
         }},
        {"Close_DuringAnExport_NoKeepsExporting",
         "the window manager's close asks first; No keeps the window and the export, which "
         "writes all three files",
         [] {
             ExportHeld();
             g_table->answers = {QMessageBox::No};
             testsupport::XWindowDriver x;
             ASSERT_TRUE(x.IsOpen());
             x.SendClose(Dlg()->winId());
             ASSERT_TRUE(Wait([] { return !g_table->boxes.empty(); }));
             EXPECT_EQ("Warning", g_table->boxes[0].caption);
             EXPECT_EQ(0u, g_table->boxes[0].text.find(
                               "An export is running. Cancel it and close Diskwalk?"));
             EXPECT_TRUE(Wait([] { return !ShownWindow<QMessageBox>(); }));
             EXPECT_TRUE(Viewable(Dlg()));
             g_exportHold.Release();
             ASSERT_TRUE(WaitLine("ALL FINISHED\n")) << Lines();
             ExpectAsfFiles(kDayFolder, kDayFiles);
             EXPECT_TRUE(WindowShown(QStringLiteral("kept")));
         }},
        {"Close_DuringAnExport_YesEndsIt",
         "Escape asks first; Yes ends the export and the program: the file being written is "
         "kept as -partial and reads, no other file is written",
         [] {
             ExportHeld();
             g_table->answers = {QMessageBox::Yes};
             g_table->beforeAnswer = [] { ReleaseWhenTheWindowWaits(); };
             testsupport::ScreenKey(Qt::Key_Escape);
             ExpectClosed();
             ASSERT_EQ(1u, g_table->boxes.size());
             EXPECT_EQ(0u, g_table->boxes[0].text.find(
                               "An export is running. Cancel it and close Diskwalk?"));
             const Strings files = NamesIn(kDayFolder);
             ASSERT_EQ(Strings({"T081542000300-partial.asf"}), files);
             asfprobe::Report r = asfprobe::Probe(std::string(kDayFolder) + "/" + files[0]);
             ASSERT_TRUE(r.ok) << r.error;
             EXPECT_GE(r.packets.size(), 10u);
         }},
        {"Detail_AFullWorkingFolder_SaysSoAndKeepsNoFile",
         "DETAIL on a full disk says it failed, with the file and why, in a warning box each "
         "time, and leaves no file (not even an empty one) under the description's name",
         [] { DetailOnAFullDisk(); }},
        {"Log_AFullWorkingFolder_SaysSoAndKeepsNoFile",
         "the first line the log cannot take is told in a line and a box of its own, before the "
         "export's failures; no log file is left",
         [] { ExportWithoutLog({}, "Log file cannot be written: ./logfile-", "No space left"); }},
        {"Log_AReadOnlyWorkingFolder_SaysSo",
         "a log that cannot be made is told in a line and a box of its own, before the "
         "export's failures",
         [] {
             testsupport::SmallDisk::Options readOnly;
             readOnly.readOnly = true;
             ExportWithoutLog(readOnly, "Log file cannot be created: ./logfile-",
                              "Read-only file system");
         }},
    };
}

class DiskwalkAcceptance : public ::testing::TestWithParam<Row> {
protected:
    void TearDown() override {
        g_exportHold.Release();
        g_searchHold.Release();
        g_table->answers.clear();
        g_table->beforeAnswer = nullptr;
    }
};

TEST_P(DiskwalkAcceptance, Row) {
    ASSERT_NE(nullptr, Dlg()) << "the program made no window";
    SCOPED_TRACE(GetParam().effect);
    GetParam().act();
}

INSTANTIATE_TEST_SUITE_P(diskwalk_acceptance, DiskwalkAcceptance, ::testing::ValuesIn(TableRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// Runs the rows once the window shows, then closes it as the operator does (Escape; the
// close question, if an export still runs, answered Yes) unless a row did.
void RunTable() {
    new BoxAnswerer(qApp);  // lives as long as the application object
    QTimer::singleShot(0, [] {
        CDiskwalkDlg* dlg = Dlg();
        if (dlg) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg, kWaitMs));
        }
        g_table->result = RUN_ALL_TESTS();
        g_table->finished = true;
        CDiskwalkDlg::SetFrameHookForTests(nullptr);
        if (Dlg() && Dlg()->isVisible()) {
            g_table->answers = {QMessageBox::Yes};
            testsupport::ScreenKey(Qt::Key_Escape);
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // A dialog or menu left open holds its row no longer than the watchdog lets it.
    testing::UnitTest::GetInstance()->listeners().Append(
        new testsupport::RowWatchdog(QStringLiteral("diskwalk-acceptance")));
    testsupport::TempDir dir;
    Table table;
    g_table = &table;
    table.work = dir.path();
    table.image = dir.file("disk.img");
    table.other = dir.file("other.img");
    table.partless = dir.file("partless.img");
    table.damaged = dir.file("damaged.img");
    std::string error;
    table.normalPlan = mkdisk::NormalPlan(&error);
    const mkdisk::DiskImageFile normal = mkdisk::WriteDisk(table.normalPlan);
    table.normalBytes = normal.bytes;
    table.mediaHeader = normal.OffsetOf("unit count") - 12;
    mkdisk::DiskPlan other;
    other.units.push_back({20000, mkdisk::Seconds(2031, 7, 9, 6, 0, 0), {}});
    other.units[0].recordings.push_back(
        mkdisk::MakeRecording(5, mkdisk::Seconds(2031, 7, 9, 6, 30, 0), 1000, 2, &error));
    std::vector<uint8_t> damaged;
    for (const mkdisk::HostileImage& h : mkdisk::HostileImages(&error))
        if (h.name == "frame length 4294967295")
            damaged = h.bytes;
    if (!error.empty() || damaged.empty() || normal.OffsetOf("unit count") == ~uint64_t{0} ||
        !testsupport::WriteFileBytes(table.image, normal.bytes) ||
        !testsupport::WriteFileBytes(table.other, mkdisk::WriteDisk(other).bytes) ||
        !testsupport::WriteFileBytes(table.partless,
                                     mkdisk::WriteDisk(mkdisk::PartlessPlan()).bytes) ||
        !testsupport::WriteFileBytes(table.damaged, damaged)) {
        fprintf(stderr, "the disk images cannot be made: %s\n", error.c_str());
        return 1;
    }
    // Before any thread starts: the mounts of the small-disk rows are the table's alone.
    table.ownMounts = unshare(CLONE_NEWNS) == 0 &&
                      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    // The program works in a folder of its own: its log, detail and exported files land there.
    const std::string work = dir.file("work");
    if (mkdir(work.c_str(), 0777) != 0 || chdir(work.c_str()) != 0) {
        perror("working folder");
        return 1;
    }
    // Nothing in the table may hang the run: past the limit the process ends with a message.
    std::mutex lock;
    std::condition_variable done;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (!done.wait_for(hold, std::chrono::seconds(280),
                           [&] { return table.finished.load(); })) {
            const auto* test = testing::UnitTest::GetInstance()->current_test_info();
            fprintf(stderr, "the table did not end in time (at %s)\n",
                    test ? test->name() : "start-up");
            fflush(stderr);
            _exit(4);
        }
    });
    qAddPreRoutine(&RunTable);
    std::string program = testsupport::BinDir() + "diskwalk";
    std::vector<char*> args{program.data(), table.image.data(), nullptr};
    CDiskwalkApp app;
    const int code = app.Run(2, args.data());
    {
        std::lock_guard<std::mutex> hold(lock);
        table.finished = true;
    }
    done.notify_all();
    watchdog.join();
    if (table.result != 0)
        return table.result;
    if (code != 0) {
        fprintf(stderr, "the program ended with %d\n", code);
        return code;
    }
    return 0;
}
