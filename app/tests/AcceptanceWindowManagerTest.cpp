// The operator's acceptance table of what only a window manager does with the program's windows:
// minimising, maximising and restoring, and where dialogs open. The table runs under a real
// window manager (scripts/with-wm.sh), and every row reads the X server: whether the window is
// shown, its state as the window manager keeps it, and its place on the screen.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "AcceptanceTable.h"
#include "ConfigDlg.h"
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
#include "ExportDialogSteps.h"
#include "GPSExport.h"
#include "HeldMenuRows.h"
#include "RunningProgram.h"
#include "ScreenInput.h"
#include "TressloDlg.h"
#include "WndPopoTitle.h"

// Xlib's names (Status, Bool, None) clash with Qt's headers: after them.
#include <X11/Xutil.h>

#include "XWindowDriver.h"

using namespace acceptance;

namespace {

// What the X server and the window manager say of a top-level window: shown or not, its
// WM_STATE (1 normal, 3 iconic, 0 when the window manager set none), and its place on the
// screen with the frame the window manager put round it.
struct XWindowState {
    bool viewable = false;
    long wmState = 0;
    QRect outer;
};

// The window manager's frame round a window: its ancestor right below the root (the window
// itself without a window manager).
Window FrameOf(::Display* display, Window window) {
    Window frame = window;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    while (XQueryTree(display, frame, &root, &parent, &children, &count)) {
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        frame = parent;
    }
    return frame;
}

XWindowState StateOf(QWidget* window) {
    XWindowState state;
    testsupport::XWindowDriver x;
    if (!x.IsOpen() || !window || !window->windowHandle())
        return state;
    ::Display* display = x.Connection();
    const Window id = window->winId();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, id, &attributes))
        return state;
    state.viewable = attributes.map_state == IsViewable;

    const Atom wmStateAtom = XInternAtom(display, "WM_STATE", False);
    const std::vector<unsigned long> wmState =
        testsupport::LongProperty(display, id, wmStateAtom, wmStateAtom, 2);
    if (!wmState.empty())
        state.wmState = static_cast<long>(wmState.front());

    // The frame: the window manager's window that holds ours, right below the root.
    const Window frame = FrameOf(display, id);
    XWindowAttributes frameAttributes{};
    if (XGetWindowAttributes(display, frame, &frameAttributes)) {
        int x0 = 0;
        int y0 = 0;
        Window child = 0;
        XTranslateCoordinates(display, frame, DefaultRootWindow(display), 0, 0, &x0, &y0, &child);
        state.outer = QRect(x0, y0, frameAttributes.width, frameAttributes.height);
    }
    return state;
}

QRect ScreenRect() {
    return QGuiApplication::primaryScreen()->geometry();
}

// The window manager's work area: the screen less what its panels take.
QRect WorkArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Asks the window manager to show the window and give it the focus, as a task bar's click does.
void Activate(QWidget* window) {
    testsupport::XWindowDriver x;
    ASSERT_TRUE(x.IsOpen());
    ::Display* display = x.Connection();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window->winId();
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager or task bar
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

bool FillsWorkArea(const XWindowState& state) {
    // The window manager may keep a border's width of the work area for itself.
    const QRect area = WorkArea();
    return state.viewable && state.outer.width() >= area.width() - 16 &&
           state.outer.height() >= area.height() - 16;
}

// The program's window fills the work area, as it starts.
void EnsureMaximised() {
    if (FillsWorkArea(StateOf(Main())))
        return;
    Click(Top(CDlgTop::IDC_BTN_REPOSITION));
    ASSERT_TRUE(Wait([] { return FillsWorkArea(StateOf(Main())); }))
        << "the window does not fill the screen: " << StateOf(Main()).outer.width() << "x"
        << StateOf(Main()).outer.height();
}

// The restore button pressed on the window that fills the screen; true once the window lies
// in a smaller place.
bool RestoreFromMaximised() {
    EnsureMaximised();
    Click(Top(CDlgTop::IDC_BTN_REPOSITION));
    return Wait([] {
        const XWindowState state = StateOf(Main());
        return state.viewable && !FillsWorkArea(state);
    });
}

void WindowManagerRows(std::vector<Row>* rows) {
    rows->push_back(
        {"WindowManager_MinimiseAndBack",
         "the minimise button hides the window as the window manager's icon; activated from the "
         "task bar, it comes back as it was",
         [] {
             EnsureMaximised();
             Click(Top(CDlgTop::IDC_BTN_MIN));
             EXPECT_TRUE(Wait([] {
                 const XWindowState state = StateOf(Main());
                 return !state.viewable && state.wmState == IconicState;
             })) << "the window is still shown (state "
                 << StateOf(Main()).wmState << ")";
             EXPECT_TRUE(WaitForScreen("WindowManager_Minimised", [](const QImage& screen) {
                 return ShownShare(screen, Main()) < 0.2;
             })) << "the screen still shows the window";
             Activate(Main());
             EXPECT_TRUE(Wait([] {
                 const XWindowState state = StateOf(Main());
                 return state.viewable && state.wmState == NormalState;
             })) << "the window did not come back";
             EXPECT_TRUE(WaitForScreen("WindowManager_BackFromMinimised", [](const QImage& screen) {
                 return FillsWorkArea(StateOf(Main())) && Painted(screen, Main());
             })) << "the window came back other than it was";
         }});
    rows->push_back(
        {"WindowManager_RestoreAndMaximise",
         "the restore button gives the window a smaller place on the screen, and pressed again "
         "fills the screen",
         [] {
             EXPECT_TRUE(RestoreFromMaximised()) << "the window still fills the screen";
             const XWindowState restored = StateOf(Main());
             EXPECT_TRUE(ScreenRect().contains(restored.outer))
                 << "the restored window leaves the screen";
             EXPECT_TRUE(WaitForScreen("WindowManager_Restored", [](const QImage& screen) {
                 return Painted(screen, Main());
             }));
             Click(Top(CDlgTop::IDC_BTN_REPOSITION));
             EXPECT_TRUE(Wait([] { return FillsWorkArea(StateOf(Main())); }))
                 << "the window does not fill the screen again";
             EXPECT_TRUE(WaitForScreen("WindowManager_Maximised", [](const QImage& screen) {
                 return Painted(screen, Main());
             }));
         }});
    rows->push_back(
        {"WindowManager_DialogOverWindow",
         "a dialog the operator opens lies wholly on the screen, over the program's window", [] {
             EnsureMaximised();
             programtest::WhenShown<CAboutDlg> open([](CAboutDlg* about) {
                 EXPECT_TRUE(Wait([&] { return StateOf(about).viewable; }));
                 const XWindowState dialog = StateOf(about);
                 EXPECT_TRUE(ScreenRect().contains(dialog.outer)) << "the dialog leaves the screen";
                 EXPECT_TRUE(StateOf(Main()).outer.intersects(dialog.outer))
                     << "the dialog is not over the window";
                 EXPECT_TRUE(
                     WaitForScreen("WindowManager_DialogOverWindow_open",
                                   [&](const QImage& screen) { return Painted(screen, about); }))
                     << "the dialog is not on the screen";
                 Dismiss(about);
             });
             EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_ABOUT));
             EXPECT_TRUE(open.Wait(kRowWaitMs));
         }});
}

// ---- stacking: every window the program opens lies above the window it belongs to ----------

// Where the shown window lies in the X server's stacking (0 the lowest): its frame among the
// root window's children, and the window among the window manager's stacking list
// (_NET_CLIENT_LIST_STACKING); -1 each when it is not shown or not listed.
struct StackPlace {
    int server = -1;
    int manager = -1;
};

StackPlace StackPlaceOf(QWidget* window) {
    StackPlace place;
    testsupport::XWindowDriver x;
    if (!x.IsOpen() || !window || !window->windowHandle() || !StateOf(window).viewable)
        return place;
    ::Display* display = x.Connection();
    const Window id = window->winId();
    const Window frame = FrameOf(display, id);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            if (children[i] == frame)
                place.server = static_cast<int>(i);
        }
        if (children)
            XFree(children);
    }
    const std::vector<unsigned long> stacking = testsupport::LongProperty(
        display, DefaultRootWindow(display),
        XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW, 4096);
    for (size_t i = 0; i < stacking.size(); ++i) {
        if (stacking[i] == id)
            place.manager = static_cast<int>(i);
    }
    return place;
}

const char* NameOf(QWidget* window) {
    return window ? window->metaObject()->className() : "no window";
}

// `upper` is shown above `lower`, as the X server stacks them and as the window manager lists
// them.
::testing::AssertionResult StackedAbove(QWidget* upper, QWidget* lower) {
    const StackPlace high = StackPlaceOf(upper);
    const StackPlace low = StackPlaceOf(lower);
    if (high.server < 0 || low.server < 0 || high.manager < 0 || low.manager < 0)
        return ::testing::AssertionFailure()
               << NameOf(upper) << " or " << NameOf(lower) << " is not shown";
    if (high.server > low.server && high.manager > low.manager)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << NameOf(upper) << " lies below " << NameOf(lower) << " (server " << high.server
           << " < " << low.server << ", window manager " << high.manager << " < " << low.manager
           << ")";
}

// A modal dialog left open longer than the table allows is closed: the waits inside one end
// before that.
constexpr int kInDialogMs = 10000;

// Waits until `upper` is stacked above `lower`; the last finding.
::testing::AssertionResult SettlesAbove(QWidget* upper, QWidget* lower) {
    Wait([&] { return bool(StackedAbove(upper, lower)); }, kInDialogMs);
    return StackedAbove(upper, lower);
}

// Watches the program's message boxes while they are up: as long as the X server shows one, it
// must lie above the window it belongs to.
class BoxStacking {
public:
    BoxStacking() {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            CDlgMsgTip* box = programtest::ShownWindow<CDlgMsgTip>();
            if (!box || !StateOf(box).viewable)
                return;
            QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : Main();
            Seen& seen = m_seen[box->GetText()];
            ++seen.looks;
            if (const auto above = StackedAbove(box, owner); !above && seen.failure.empty())
                seen.failure = above.message();
        });
        m_poll.start(10);
    }
    // The box with `text` showed, above its window every time it was looked at.
    ::testing::AssertionResult ShowedAbove(const QString& text) const {
        const auto found = m_seen.find(text);
        if (found == m_seen.end())
            return ::testing::AssertionFailure()
                   << "the box \"" << text.toStdString() << "\" never showed";
        if (!found->second.failure.empty())
            return ::testing::AssertionFailure()
                   << "the box \"" << text.toStdString() << "\": " << found->second.failure;
        return ::testing::AssertionSuccess();
    }

private:
    struct Seen {
        int looks = 0;
        std::string failure;
    };
    QTimer m_poll;
    std::map<QString, Seen> m_seen;
};

// The window of type W that `open` brings up lies above `owner` and is painted on the screen;
// `inside` then acts in it, and the window is closed with Escape.
template <typename W>
void ExpectOpensAbove(const QString& shot, const std::function<void()>& open, QWidget* owner,
                      const std::function<void(W*)>& inside = {}) {
    programtest::WhenShown<W> shown([&](W* window) {
        QPointer<W> held(window);
        EXPECT_TRUE(SettlesAbove(window, owner));
        EXPECT_TRUE(WaitForScreen(
            shot, [&](const QImage& screen) { return Painted(screen, window); }, kInDialogMs))
            << NameOf(window) << " is not on the screen";
        if (inside && held)
            inside(window);
        if (held)
            Dismiss(window);
    });
    open();
    EXPECT_TRUE(shown.Wait(kRowWaitMs)) << "no window opened for " << shot.toStdString();
}

// Play runs with a clip of it marked for the batch, as the clip button marks one.
void MarkClip() {
    EnsureRunning();
    if (!Video()->GetCtrlBar()->GetClipMarks().empty())
        return;
    // From early enough in the recording for the clip to end within it.
    ASSERT_TRUE(Wait([] {
        const int at = Video()->GetPlayer().GetPlayTime();
        return at > 0 && at < Video()->GetPlayer().GetDuration() - 6000;
    }));
    testsupport::ScreenClick(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
    ASSERT_TRUE(Wait([] { return Video()->GetClipStart() >= 0; }));
    const int start = Video()->GetPlayer().GetPlayTime();
    ASSERT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() > start + 2500; }));
    testsupport::ScreenClick(Bar(CDlgCtrlBar::IDC_BTN_AVITIME));
    ASSERT_TRUE(Wait([] { return !Video()->GetCtrlBar()->GetClipMarks().empty(); }));
}

void StackingRows(std::vector<Row>* rows) {
    rows->push_back(
        {"WindowManager_NotesOverSheet",
         "the picture sheet and its notes open over the program's window; the print dialog opens "
         "over the notes and the sheet and, closed, leaves the notes over the window",
         [] {
             HoldPictures();
             programtest::WhenShown<CDlgGetPicture> open([](CDlgGetPicture* shown) {
                 // A sheet left open too long is closed by the table.
                 QPointer<CDlgGetPicture> sheet(shown);
                 QPointer<CDlgPrintNotes> notes(shown->Notes());
                 ASSERT_NE(notes, nullptr);
                 EXPECT_TRUE(Wait([&] { return StateOf(notes).viewable; }));
                 // Side by side, the sheet and its notes may lie either way round: a window
                 // manager keeps a modal window above the other windows of its owner.
                 const auto expectBothOverWindow = [&](const char* shot) {
                     EXPECT_TRUE(SettlesAbove(sheet, Main()));
                     EXPECT_TRUE(SettlesAbove(notes, Main()));
                     EXPECT_TRUE(WaitForScreen(
                         shot,
                         [&](const QImage& screen) {
                             return Painted(screen, sheet) && Painted(screen, notes);
                         },
                         kInDialogMs))
                         << "the operator does not see the sheet and its notes";
                 };
                 expectBothOverWindow("WindowManager_NotesOverSheet_open");
                 programtest::WhenShown<QPrintDialog> printing([&](QPrintDialog* dialog) {
                     EXPECT_TRUE(SettlesAbove(dialog, notes));
                     EXPECT_TRUE(StackedAbove(dialog, sheet));
                     EXPECT_TRUE(StackedAbove(notes, Main()));
                     EXPECT_TRUE(WaitForScreen(
                         "WindowManager_NotesOverSheet_print",
                         [&](const QImage& screen) { return Painted(screen, dialog); },
                         kInDialogMs))
                         << "the print dialog is not on the screen";
                     auto* buttons = dialog->findChild<QDialogButtonBox*>();
                     ASSERT_NE(buttons, nullptr);
                     testsupport::ScreenClick(buttons->button(QDialogButtonBox::Cancel));
                     EXPECT_TRUE(Wait([&] { return !dialog->isVisible(); }, kInDialogMs));
                 });
                 testsupport::ScreenClick(notes->PrintButton());
                 EXPECT_TRUE(printing.Wait(kInDialogMs)) << "no print dialog opened";
                 ASSERT_TRUE(sheet && notes) << "the sheet was closed";
                 expectBothOverWindow("WindowManager_NotesOverSheet_printed");
                 // The operator closes the sheet with its title's close button.
                 testsupport::ScreenClick(sheet->GetTitle()->GetCloseButton());
                 EXPECT_TRUE(Wait([&] { return !sheet || !sheet->isVisible(); }, kInDialogMs))
                     << "the sheet did not close";
             });
             testsupport::ScreenClick(Bar(CDlgCtrlBar::IDC_BTN_REPORT));
             EXPECT_TRUE(open.Wait(kRowWaitMs)) << "the picture sheet did not open";
         }});
    rows->push_back(
        {"WindowManager_WindowsOverTheirOwners",
         "the configuration, the GPS export, the conversion and the batch open over the "
         "program's window, and each message box over the dialog it belongs to",
         [] {
             EnsureMaximised();
             ExpectOpensAbove<CConfigDlg>(
                 QStringLiteral("WindowManager_Over_configuration"),
                 [] { EXPECT_TRUE(ChooseInSystemMenu(CDlgTop::ID_MENU_CONFIG)); }, Main());
             HoldPictures();
             ExpectOpensAbove<CGPSExport>(
                 QStringLiteral("WindowManager_Over_gps"),
                 [] { testsupport::ScreenClick(Bar(CDlgCtrlBar::IDC_BTN_GPS)); }, Main());
             // With no clip marked, the conversion of the playing recording; Start with no
             // channel chosen says so in a box.
             ASSERT_TRUE(Video()->GetCtrlBar()->GetClipMarks().empty());
             ExpectOpensAbove<CDlgConvert>(
                 QStringLiteral("WindowManager_Over_conversion"),
                 [] { testsupport::ScreenClick(Bar(CDlgCtrlBar::IDC_BTN_AVI)); }, Main(),
                 [](CDlgConvert* convert) {
                     // Each box is seen unticked before the next is clicked.
                     for (int row = 0; row < convert->List()->topLevelItemCount(); ++row) {
                         QTreeWidgetItem* item = convert->List()->topLevelItem(row);
                         if (item->checkState(0) != Qt::Checked)
                             continue;
                         ClickCheckBox(convert->List(), row);
                         ASSERT_TRUE(Wait([&] { return item->checkState(0) != Qt::Checked; }))
                             << "the box of row " << row + 1 << " stays ticked";
                     }
                     ASSERT_TRUE(convert->CheckedRows().empty());
                     BoxStacking boxes;
                     const size_t shown = g_rig->boxes.size();
                     testsupport::ScreenClick(convert->StartButton());
                     EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > shown; }, kInDialogMs));
                     EXPECT_TRUE(boxes.ShowedAbove(Text(11088)));
                 });
             // With a clip marked, the batch; its conversion button with no clip chosen says so
             // in a box.
             MarkClip();
             ExpectOpensAbove<CDlgConvertBatch>(
                 QStringLiteral("WindowManager_Over_batch"),
                 [] { testsupport::ScreenClick(Bar(CDlgCtrlBar::IDC_BTN_AVI)); }, Main(),
                 [](CDlgConvertBatch* batch) {
                     batch->List()->clearSelection();
                     BoxStacking boxes;
                     const size_t shown = g_rig->boxes.size();
                     testsupport::ScreenClick(batch->ShowConvertButton());
                     EXPECT_TRUE(Wait([&] { return g_rig->boxes.size() > shown; }, kInDialogMs));
                     EXPECT_TRUE(boxes.ShowedAbove(Text(CDlgConvertBatch::kTextNoEntryChosen)));
                 });
         }});
}

// ---- dragging the restored window by its own background ---------------------------------------

// The window's title buttons (settings, minimise, restore, close) where the X server has the
// window now.
QRect TitleButtonsOnScreen() {
    QRect buttons;
    for (int id : {CDlgTop::IDC_BTN_CONFIG, CDlgTop::IDC_BTN_MIN, CDlgTop::IDC_BTN_REPOSITION,
                   CDlgTop::IDC_BTN_CLOSE}) {
        QWidget* button = Top(id);
        if (button && button->isVisible())
            buttons |= QRect(button->mapTo(Main(), QPoint(0, 0)), button->size());
    }
    testsupport::XWindowDriver x;
    int left = 0;
    int top = 0;
    Window child = 0;
    if (!x.IsOpen() ||
        !XTranslateCoordinates(x.Connection(), Main()->winId(), DefaultRootWindow(x.Connection()),
                               0, 0, &left, &top, &child))
        return {};
    return buttons.translated(left, top);
}

// The title buttons' place once the window stands still on the X server: the window manager
// carries out the steps of a move after the program asked for them.
QRect SettledTitleButtons() {
    QRect last = TitleButtonsOnScreen();
    Wait(
        [&] {
            QTest::qWait(100);
            const QRect now = TitleButtonsOnScreen();
            const bool still = now == last;
            last = now;
            return still;
        },
        10000);
    return last;
}

// The window restored to its smaller place, as the restore button leaves it.
void EnsureRestored() {
    ASSERT_TRUE(RestoreFromMaximised()) << "the window still fills the screen";
}

// A drag on the program's own background: where it starts, and how far the mouse goes.
struct Drag {
    const char* name;
    bool onTopBar;  // on the title bar's background, else on the window's bottom right corner
    QPoint by;
};

void DragRows(std::vector<Row>* rows) {
    rows->push_back(
        {"WindowManager_DragKeepsTitleButtons",
         "a drag on the restored window's own background moves it with the mouse, but never "
         "so far that its title buttons leave the work area",
         [] {
             const Drag drags[] = {
                 {"corner_a_little", false, QPoint(-60, -40)},
                 {"corner_far_up_left", false, QPoint(-900, -600)},
                 {"bar_far_down_right", true, QPoint(2400, 1600)},
                 {"bar_far_left", true, QPoint(-3000, 0)},
                 {"bar_far_up_right", true, QPoint(2400, -1600)},
             };
             EnsureRestored();
             for (const Drag& drag : drags) {
                 SCOPED_TRACE(drag.name);
                 QWidget* on = drag.onTopBar ? static_cast<QWidget*>(Main()->GetTopBar())
                                             : static_cast<QWidget*>(Main());
                 // A point of the background no control covers: the title bar's left of its
                 // buttons, or the window's bottom edge near its right corner.
                 const QPoint from =
                     drag.onTopBar ? QPoint(Top(CDlgTop::IDC_BTN_MIN)->x() - 60, on->height() / 2)
                                   : QPoint(on->width() - 12, on->height() - 1);
                 ASSERT_EQ(on->childAt(from), nullptr) << "a control covers the background";
                 ASSERT_TRUE(WorkArea().contains(
                     TitleButtonsOnScreen().topLeft() + on->mapTo(Main(), from) -
                     Top(CDlgTop::IDC_BTN_MIN)->mapTo(Main(), QPoint())))
                     << "the place to drag from is not on the screen";
                 const QRect before = SettledTitleButtons();
                 testsupport::ScreenDrag(on, from, from + drag.by);
                 // The window follows the mouse, exactly for a short drag; a long one takes it
                 // in the mouse's direction (a window manager may stop it earlier than the
                 // program does).
                 const QRect area = WorkArea();
                 const bool shortDrag = drag.by.manhattanLength() < 200;
                 const auto followed = [&](const QRect& buttons) {
                     const QPoint moved = buttons.topLeft() - before.topLeft();
                     if (shortDrag)
                         return moved == drag.by;
                     const auto along = [](int by, int went) {
                         return by == 0 ? went == 0 : (by > 0) == (went > 0);
                     };
                     return along(drag.by.x(), moved.x()) && along(drag.by.y(), moved.y());
                 };
                 QRect buttons;
                 EXPECT_TRUE(Wait(
                     [&] {
                         buttons = SettledTitleButtons();
                         return area.contains(buttons) && followed(buttons);
                     },
                     20000))
                     << "the title buttons lie at (" << buttons.x() << "," << buttons.y() << ") "
                     << buttons.width() << "x" << buttons.height() << ", from (" << before.x()
                     << "," << before.y() << "), in the work area (" << area.x() << "," << area.y()
                     << ") " << area.width() << "x" << area.height();
                 EXPECT_TRUE(WaitForScreen(
                     QStringLiteral("WindowManager_Drag_%1").arg(QLatin1String(drag.name)),
                     [](const QImage& screen) {
                         return Painted(screen, Top(CDlgTop::IDC_BTN_MIN)) &&
                                Painted(screen, Top(CDlgTop::IDC_BTN_REPOSITION)) &&
                                Painted(screen, Top(CDlgTop::IDC_BTN_CLOSE));
                     },
                     10000))
                     << "the title buttons are not on the screen";
             }
             EnsureMaximised();
         }});
}

}  // namespace

// The conversion and GPS export dialogs of a packet-container recording, under the window
// manager: the main stream's size listed for the channel converted, its file at that size,
// and the span the control bar gives.
void ContainerRows(std::vector<Row>* rows) {
    rows->push_back(
        {"WindowManager_PacketContainerDialogs",
         "over a packet-container recording the conversion lists and writes the main stream's "
         "352 X 288, and the conversion and GPS export dialogs give the control bar's span",
         [] {
             using namespace exportsteps;
             EnsureMaximised();
             OnContainer on;
             ASSERT_FALSE(ContainerTree().empty());
             if (::testing::Test::HasFatalFailure())
                 return;
             const FileGroupCopy held = HeldRecording();
             const SYSTEMTIME s = held.group.start;
             const QDateTime start(QDate(s.wYear, s.wMonth, s.wDay),
                                   QTime(s.wHour, s.wMinute, s.wSecond), Qt::UTC);
             const QDateTime end = start.addSecs(kRecordingSeconds);
             ASSERT_TRUE(BarShowsSpan(QStringLiteral("WindowManager_PacketContainerDialogs_bar"),
                                      start, end));
             CDlgConvert* convert = OpenConvertOnHeld();
             ASSERT_NE(convert, nullptr);
             ExpectDialogSpan(convert, QStringLiteral("WindowManager_PacketContainerDialogs_span"),
                              start, end);
             const QString folder = NewFolder(QStringLiteral("wm_container"));
             BrowseTo(convert, folder);
             CheckOnly(convert->List(), {2});
             SetAllInOne(convert, false);
             RunToEnd(convert, [&] { return convert->IsConverting(); });
             ExpectListsMainSize(convert,
                                 QStringLiteral("WindowManager_PacketContainerDialogs_converted"));
             const QStringList files = AviFiles(folder);
             ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
             const QString path = QDir(folder).filePath(files.front());
             ExpectMainSize(path, 1);
             ExpectChannelPictures(path, held.group.channels[2], 0, kRecordingSeconds * kFps);
             CloseByTitle(convert);
             CGPSExport* exporter = OpenedBy<CGPSExport>(Bar(CDlgCtrlBar::IDC_BTN_GPS));
             ASSERT_NE(exporter, nullptr);
             ExpectDialogSpan(exporter, QStringLiteral("WindowManager_PacketContainerDialogs_gps"),
                              start, end);
             CloseByTitle(exporter);
         }});
}

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    WindowManagerRows(&rows);
    ContainerRows(&rows);
    StackingRows(&rows);
    DragRows(&rows);
    HeldChannelMenuRows(&rows, "WindowManager_");
    return rows;
}
