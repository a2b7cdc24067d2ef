// The operator's acceptance table of what only a window manager does with the program's windows:
// minimising, maximising and restoring, and where dialogs open. The table runs under a real
// window manager (scripts/with-wm.sh), and every row reads the X server: whether the window is
// shown, its state as the window manager keeps it, and its place on the screen.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <vector>

#include "AboutDlg.h"
#include "AcceptanceTable.h"
#include "CxTressloButton.h"
#include "DlgTop.h"
#include "RunningProgram.h"
#include "TressloDlg.h"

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
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, id, wmStateAtom, 0, 2, False, wmStateAtom, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 32 && items >= 1)
        state.wmState = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);

    // The frame: the window manager's window that holds ours, right below the root.
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window frame = id;
    while (XQueryTree(display, frame, &root, &parent, &children, &count)) {
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        frame = parent;
    }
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
             EnsureMaximised();
             Click(Top(CDlgTop::IDC_BTN_REPOSITION));
             EXPECT_TRUE(Wait([] {
                 const XWindowState state = StateOf(Main());
                 return state.viewable && !FillsWorkArea(state);
             })) << "the window still fills the screen";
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

}  // namespace

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    WindowManagerRows(&rows);
    return rows;
}
