#include "ScreenInput.h"

#include <gtest/gtest.h>

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Last: Xlib's macros would clash with the names above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace testsupport {

namespace {

// The longest the server and the program may take to hand over and take in one input: only a
// dead or wedged server takes this long.
constexpr int kDeliveryMs = 60000;

// The input's own connection to the X server of $DISPLAY, and the mark it sends after each
// input: a client message to one of the program's windows, which arrives after every event the
// input caused, since the server handles one connection's requests in order and delivers each
// client's events in order.
class Hand : public QAbstractNativeEventFilter {
public:
    static Hand& Get() {
        static Hand hand;
        hand.Watch();
        return hand;
    }

    Display* Connection() const { return m_display; }
    bool Usable() const { return m_display && m_xtest; }

    // Sends what was queued and returns once the program has taken in the events it caused.
    void Deliver() {
        if (!Usable())
            return;
        const Window target = MarkWindow();
        if (!target) {
            XSync(m_display, False);
            return;
        }
        const uint32_t serial = ++m_sent;
        XEvent mark{};
        mark.xclient.type = ClientMessage;
        mark.xclient.window = target;
        mark.xclient.message_type = m_markAtom;
        mark.xclient.format = 32;
        mark.xclient.data.l[0] = static_cast<long>(serial);
        XSendEvent(m_display, target, False, NoEventMask, &mark);
        XSync(m_display, False);
        QElapsedTimer waited;
        waited.start();
        // The program's event loop runs until the mark is seen: the events before it have been
        // read and handed to the windows by then (Qt hands them over in the pass that read them).
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (Seen(serial) || waited.elapsed() > kDeliveryMs)
                loop.quit();
        });
        look.start(2);
        if (!Seen(serial))
            loop.exec();
        EXPECT_TRUE(Seen(serial)) << "the X server did not deliver the operator's input";
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type != m_markAtom)
            return false;
        m_seen = std::max(m_seen, client->data.data32[0]);
        return true;
    }

private:
    Hand() : m_display(XOpenDisplay(nullptr)) {
        if (!m_display)
            return;
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        m_xtest = XTestQueryExtension(m_display, &event, &error, &major, &minor);
        m_markAtom = XInternAtom(m_display, "_KORVANE_OPERATOR_INPUT", False);
        // The hand is not grabbed away by a server grab of another client.
        if (m_xtest)
            XTestGrabControl(m_display, True);
    }
    ~Hand() override {
        if (m_display)
            XCloseDisplay(m_display);
    }

    // The filter is installed on the running application (again should the program have made
    // a new one).
    void Watch() {
        QCoreApplication* app = QCoreApplication::instance();
        if (app && app != m_watched) {
            app->installNativeEventFilter(this);
            m_watched = app;
        }
    }

    bool Seen(uint32_t serial) const { return m_seen >= serial; }

    // A window of this program that exists on the server: the mark is sent to it.
    static Window MarkWindow() {
        if (!qGuiApp)
            return 0;
        Window any = 0;
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (!window->handle())
                continue;
            if (window->isTopLevel() && window->isVisible())
                return static_cast<Window>(window->winId());
            if (!any)
                any = static_cast<Window>(window->winId());
        }
        return any;
    }

    Display* m_display;
    bool m_xtest = false;
    Atom m_markAtom = 0;
    uint32_t m_sent = 0;
    uint32_t m_seen = 0;
    QPointer<QCoreApplication> m_watched;
};

bool Ready() {
    if (Hand::Get().Usable())
        return true;
    ADD_FAILURE() << "no X server with the XTEST extension takes the operator's input";
    return false;
}

unsigned ButtonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::MiddleButton:
            return 2;
        case Qt::RightButton:
            return 3;
        case Qt::BackButton:
            return 8;
        case Qt::ForwardButton:
            return 9;
        default:
            return 1;
    }
}

QPoint Place(QWidget* widget, QPoint at) {
    return at.isNull() ? widget->rect().center() : at;
}

// Where the pointer is on the screen; `child` (when given) receives the child of `window` it is
// over, 0 for none.
QPoint PointerPlace(Display* display, Window window, Window* child) {
    Window root = 0;
    Window under = 0;
    int x = 0;
    int y = 0;
    int wx = 0;
    int wy = 0;
    unsigned mask = 0;
    const bool onScreen = XQueryPointer(display, window, &root, &under, &x, &y, &wx, &wy, &mask);
    if (child)
        *child = onScreen ? under : 0;
    return QPoint(x, y);
}

// Where the last press went on the screen, and when the program had taken it in.
QPoint g_lastPress(-1000, -1000);
QElapsedTimer g_sinceLastPress;

// Two separate clicks at one place are two clicks to the program only when the second comes
// after the double-click time: the operator's hand leaves that much between them. (The press
// went to the server before the program took it in, so the server's clock, which the program
// compares, has run at least as long.)
void ApartFromTheLastPress(QPoint onScreen) {
    const int near = QGuiApplication::styleHints()->mouseDoubleClickDistance() + 2;
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50;
    if ((onScreen - g_lastPress).manhattanLength() > 2 * near || !g_sinceLastPress.isValid())
        return;
    while (g_sinceLastPress.elapsed() < interval)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void Pressed(QPoint onScreen) {
    g_lastPress = onScreen;
    g_sinceLastPress.start();
}

// Moves the pointer over the place (`onScreen` receives it), failing the test when the place is
// not on the screen. With `press`, the move waits until a press there is a click of its own.
bool MoveOver(QWidget* widget, QPoint at, bool press, QPoint* onScreen = nullptr) {
    if (!Ready())
        return false;
    if (!widget || !widget->isVisible()) {
        ADD_FAILURE() << "the operator cannot reach a control that is not shown"
                      << (widget ? " (" + std::string(widget->metaObject()->className()) + ")"
                                 : std::string());
        return false;
    }
    QPoint global;
    if (!ScreenPoint(widget, Place(widget, at), &global)) {
        ADD_FAILURE() << widget->metaObject()->className() << " has no window on the X server";
        return false;
    }
    Display* display = Hand::Get().Connection();
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    if (global.x() < 0 || global.y() < 0 || global.x() >= width || global.y() >= height) {
        ADD_FAILURE() << "the place (" << global.x() << ", " << global.y() << ") of "
                      << widget->metaObject()->className() << " is off the screen";
        return false;
    }
    if (press)
        ApartFromTheLastPress(global);
    XTestFakeMotionEvent(display, DefaultScreen(display), global.x(), global.y(), CurrentTime);
    if (onScreen)
        *onScreen = global;
    return true;
}

// The key code that gives `symbol` and whether Shift must be held for it; 0 when the keyboard
// has no key for it.
KeyCode CodeFor(KeySym symbol, bool* shift) {
    Display* display = Hand::Get().Connection();
    const KeyCode code = XKeysymToKeycode(display, symbol);
    *shift = false;
    if (!code)
        return 0;
    if (XkbKeycodeToKeysym(display, code, 0, 0) == symbol)
        return code;
    if (XkbKeycodeToKeysym(display, code, 0, 1) == symbol) {
        *shift = true;
        return code;
    }
    return 0;
}

// A key code no key of the keyboard uses, for a character the keyboard has no key for.
KeyCode SpareCode() {
    Display* display = Hand::Get().Connection();
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, KeyCode(first), last - first + 1, &perCode);
    KeyCode spare = 0;
    for (int code = last; map && code >= first && !spare; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && map[(code - first) * perCode + i] == NoSymbol;
        if (empty)
            spare = KeyCode(code);
    }
    if (map)
        XFree(map);
    return spare;
}

void PressModifiers(Qt::KeyboardModifiers modifiers, bool down) {
    Display* display = Hand::Get().Connection();
    const std::pair<Qt::KeyboardModifier, KeySym> keys[] = {{Qt::ShiftModifier, XK_Shift_L},
                                                            {Qt::ControlModifier, XK_Control_L},
                                                            {Qt::AltModifier, XK_Alt_L},
                                                            {Qt::MetaModifier, XK_Super_L}};
    for (const auto& [modifier, symbol] : keys) {
        if (modifiers & modifier)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down, CurrentTime);
    }
}

// A key of the keyboard pressed and released with its modifiers held (sent with the next
// delivery).
void Strike(KeyCode code, Qt::KeyboardModifiers modifiers) {
    Display* display = Hand::Get().Connection();
    PressModifiers(modifiers, true);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    PressModifiers(modifiers, false);
}

// The symbol struck on the key that gives it (sent with the next delivery); a symbol no key
// gives is put on a spare key for the stroke, and the key given back after.
void StrikeSymbol(KeySym symbol, Qt::KeyboardModifiers modifiers) {
    bool shift = false;
    if (const KeyCode code = CodeFor(symbol, &shift)) {
        Strike(code, shift ? modifiers | Qt::ShiftModifier : modifiers);
        return;
    }
    // What was struck before goes first, on the keyboard map it was struck with.
    Hand::Get().Deliver();
    Display* display = Hand::Get().Connection();
    const KeyCode spare = SpareCode();
    if (!spare) {
        ADD_FAILURE() << "the keyboard has no key for symbol " << symbol << " and none spare";
        return;
    }
    KeySym both[2] = {symbol, symbol};
    XChangeKeyboardMapping(display, spare, 2, both, 1);
    // The program reads the new keyboard map before the stroke comes.
    Hand::Get().Deliver();
    Strike(spare, modifiers);
    Hand::Get().Deliver();
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display, spare, 2, none, 1);
    Hand::Get().Deliver();
}

KeySym SymbolOf(Qt::Key key) {
    static const std::pair<int, KeySym> kKeys[] = {
        {Qt::Key_Escape, XK_Escape},
        {Qt::Key_Tab, XK_Tab},
        {Qt::Key_Backtab, XK_ISO_Left_Tab},
        {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Return, XK_Return},
        {Qt::Key_Enter, XK_KP_Enter},
        {Qt::Key_Insert, XK_Insert},
        {Qt::Key_Delete, XK_Delete},
        {Qt::Key_Pause, XK_Pause},
        {Qt::Key_Print, XK_Print},
        {Qt::Key_Home, XK_Home},
        {Qt::Key_End, XK_End},
        {Qt::Key_Left, XK_Left},
        {Qt::Key_Up, XK_Up},
        {Qt::Key_Right, XK_Right},
        {Qt::Key_Down, XK_Down},
        {Qt::Key_PageUp, XK_Prior},
        {Qt::Key_PageDown, XK_Next},
        {Qt::Key_Shift, XK_Shift_L},
        {Qt::Key_Control, XK_Control_L},
        {Qt::Key_Alt, XK_Alt_L},
        {Qt::Key_Meta, XK_Super_L},
        {Qt::Key_Menu, XK_Menu},
        {Qt::Key_Space, XK_space},
    };
    for (const auto& [qt, symbol] : kKeys) {
        if (qt == key)
            return symbol;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + (key - Qt::Key_F1);
    // The letter keys are named by their unshifted symbol; the other keys of Latin-1 by theirs.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= 0x20 && key <= 0xff)
        return KeySym(key);
    return NoSymbol;
}

}  // namespace

bool ScreenInputAvailable() {
    return Hand::Get().Usable();
}

bool ScreenPoint(QWidget* widget, QPoint at, QPoint* onScreen) {
    Display* display = Hand::Get().Connection();
    if (!display || !widget)
        return false;
    QWidget* top = widget->window();
    const WId id = top->internalWinId();
    if (!id)
        return false;
    const QPoint inTop = widget->mapTo(top, Place(widget, at));
    const qreal ratio = top->devicePixelRatioF();
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, static_cast<Window>(id), DefaultRootWindow(display),
                               int(std::lround(inTop.x() * ratio)),
                               int(std::lround(inTop.y() * ratio)), &x, &y, &child))
        return false;
    *onScreen = QPoint(x, y);
    return true;
}

void ScreenMoveTo(QPoint onScreen) {
    if (!Ready())
        return;
    Display* display = Hand::Get().Connection();
    XTestFakeMotionEvent(display, DefaultScreen(display), onScreen.x(), onScreen.y(), CurrentTime);
    Hand::Get().Deliver();
}

void ScreenButton(Qt::MouseButton button, bool down) {
    if (!Ready())
        return;
    Display* display = Hand::Get().Connection();
    QPoint at(-1000, -1000);
    if (down) {
        at = PointerPlace(display, DefaultRootWindow(display), nullptr);
        ApartFromTheLastPress(at);
    }
    XTestFakeButtonEvent(display, ButtonNumber(button), down, CurrentTime);
    Hand::Get().Deliver();
    if (down)
        Pressed(at);
}

void ScreenClick(QWidget* widget, QPoint at, Qt::MouseButton button,
                 Qt::KeyboardModifiers modifiers) {
    QPoint global;
    if (!MoveOver(widget, at, true, &global))
        return;
    Display* display = Hand::Get().Connection();
    PressModifiers(modifiers, true);
    XTestFakeButtonEvent(display, ButtonNumber(button), True, CurrentTime);
    XTestFakeButtonEvent(display, ButtonNumber(button), False, CurrentTime);
    PressModifiers(modifiers, false);
    Hand::Get().Deliver();
    Pressed(global);
}

void ScreenClicks(const std::vector<std::pair<QWidget*, QPoint>>& places) {
    Display* display = Hand::Get().Connection();
    QPoint global;
    for (const auto& [widget, at] : places) {
        if (!MoveOver(widget, at, true, &global))
            return;
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    Hand::Get().Deliver();
    Pressed(global);
}

void ScreenDoubleClick(QWidget* widget, QPoint at, Qt::MouseButton button) {
    QPoint global;
    if (!MoveOver(widget, at, true, &global))
        return;
    // The four go to the server at once: its clock, which the program compares with the
    // double-click time, runs on regardless of how busy this process is.
    Display* display = Hand::Get().Connection();
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(display, ButtonNumber(button), True, CurrentTime);
        XTestFakeButtonEvent(display, ButtonNumber(button), False, CurrentTime);
    }
    Hand::Get().Deliver();
    Pressed(global);
}

void ScreenPress(QWidget* widget, QPoint at, Qt::MouseButton button) {
    QPoint global;
    if (!MoveOver(widget, at, true, &global))
        return;
    XTestFakeButtonEvent(Hand::Get().Connection(), ButtonNumber(button), True, CurrentTime);
    Hand::Get().Deliver();
    Pressed(global);
}

void ScreenMove(QWidget* widget, QPoint to) {
    if (!widget) {
        ADD_FAILURE() << "no widget to move the mouse over";
        return;
    }
    QPoint global;
    if (!Ready() || !ScreenPoint(widget, to, &global)) {
        ADD_FAILURE() << widget->metaObject()->className() << " has no window on the X server";
        return;
    }
    ScreenMoveTo(global);
}

void ScreenRelease(Qt::MouseButton button) {
    ScreenButton(button, false);
}

void ScreenDrag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button) {
    QPoint start;
    if (!widget || !ScreenPoint(widget, from, &start)) {
        ADD_FAILURE() << "no place to drag from";
        return;
    }
    ScreenPress(widget, from, button);
    // The steps are taken on the screen: the widget may move with the mouse (a window dragged
    // by its body), and the hand moves on regardless.
    const QPoint end = start + (to - from);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i)
        ScreenMoveTo(start + (end - start) * i / kSteps);
    ScreenRelease(button);
}

void ScreenWheel(QWidget* widget, QPoint at, int notches) {
    if (!MoveOver(widget, at, false))
        return;
    // Buttons 4 and 5 are the wheel turned away from and towards the operator.
    Display* display = Hand::Get().Connection();
    const unsigned wheel = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
        XTestFakeButtonEvent(display, wheel, True, CurrentTime);
        XTestFakeButtonEvent(display, wheel, False, CurrentTime);
    }
    Hand::Get().Deliver();
}

void ScreenKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (!Ready())
        return;
    const KeySym symbol = SymbolOf(key);
    if (symbol == NoSymbol) {
        ADD_FAILURE() << "no key of the keyboard gives Qt key " << key;
        return;
    }
    StrikeSymbol(symbol, modifiers);
    Hand::Get().Deliver();
}

void ScreenType(const QString& text) {
    if (!Ready())
        return;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        KeySym symbol = u;
        if (u == '\n')
            symbol = XK_Return;
        else if (u == '\t')
            symbol = XK_Tab;
        else if (u >= 0x100)
            symbol = 0x01000000 | u;
        StrikeSymbol(symbol, {});
    }
    Hand::Get().Deliver();
}

void ScreenTypeInto(QWidget* field, const QString& text) {
    if (!field)
        return;
    // A line edit shows what it took: the operator looks, and types again what went astray
    // (keys a list of names opening beside the field took, or keys sent before the server gave
    // the field's window the keyboard).
    // Only a plain field is held to it: one that checks or shapes what it takes need not show
    // what was typed.
    auto* line = qobject_cast<QLineEdit*>(field);
    if (line &&
        (line->validator() || !line->inputMask().isEmpty() || line->maxLength() < text.size() ||
         qobject_cast<QAbstractSpinBox*>(line->parentWidget()) ||
         qobject_cast<QComboBox*>(line->parentWidget())))
        line = nullptr;
    for (int tries = 0; tries < 3; ++tries) {
        if (!field->hasFocus() || !ScreenHasKeyboard(field))
            ScreenClick(field, QPoint(field->width() - 4, field->height() / 2));
        ScreenKey(Qt::Key_A, Qt::ControlModifier);
        ScreenType(text);
        if (!line || line->text() == text)
            return;
    }
}

namespace {

// The windows from the root down to the deepest one under the pointer.
std::vector<Window> WindowsUnderPointer(Display* display) {
    std::vector<Window> chain;
    Window at = DefaultRootWindow(display);
    while (at) {
        chain.push_back(at);
        PointerPlace(display, at, &at);
    }
    return chain;
}

// True when `inner` is `outer` or lies inside it.
bool Inside(Display* display, Window inner, Window outer) {
    while (inner && inner != outer) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, inner, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (inner == root)
            return false;
        inner = parent;
    }
    return inner == outer && inner != 0;
}

// A place in `window` where a click touches no control: its background or a label.
QPoint QuietPlace(QWidget* window) {
    // The window's own background first: a label may be a title strip that a press drags.
    for (bool labels : {false, true})
        for (int y = 4; y < window->height(); y += 6)
            for (int x = 4; x < window->width(); x += 6) {
                QWidget* under = window->childAt(x, y);
                if (!under || (labels && qobject_cast<QLabel*>(under)))
                    return QPoint(x, y);
            }
    return QPoint(2, 2);
}

}  // namespace

bool ScreenShows(QWidget* widget, QPoint at) {
    Display* display = Hand::Get().Connection();
    QPoint global;
    const WId id = widget ? widget->window()->internalWinId() : 0;
    if (!display || !id || !widget->isVisible() || !ScreenPoint(widget, at, &global))
        return false;
    // The root's children lie in their stacking order, the top one last.
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    Window top = 0;
    for (unsigned i = count; i-- > 0 && !top;) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable || attributes.c_class == InputOnly)
            continue;
        const QRect place(attributes.x, attributes.y,
                          attributes.width + 2 * attributes.border_width,
                          attributes.height + 2 * attributes.border_width);
        if (place.contains(global))
            top = children[i];
    }
    if (children)
        XFree(children);
    return top && Inside(display, static_cast<Window>(id), top);
}

bool ScreenHasKeyboard(QWidget* widget) {
    Display* display = Hand::Get().Connection();
    const WId id = widget ? widget->window()->internalWinId() : 0;
    if (!display || !id)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == PointerRoot || focus == DefaultRootWindow(display)) {
        const std::vector<Window> under = WindowsUnderPointer(display);
        return std::find(under.begin(), under.end(), static_cast<Window>(id)) != under.end();
    }
    return Inside(display, focus, static_cast<Window>(id));
}

bool ScreenGiveKeyboard(QWidget* widget) {
    if (!Ready() || !widget)
        return false;
    if (ScreenHasKeyboard(widget))
        return true;
    QWidget* window = widget->window();
    ScreenClick(window, QuietPlace(window));
    QElapsedTimer waited;
    waited.start();
    while (!ScreenHasKeyboard(widget) && waited.elapsed() < kDeliveryMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool has = ScreenHasKeyboard(widget);
    EXPECT_TRUE(has) << "a click on " << window->metaObject()->className()
                     << " did not give it the keys";
    return has;
}

void ScreenDrawn() {
    // What is posted (results, updates) is handled and painted; the painting goes out on
    // Qt's own connection, so a round trip there returns once the server has done it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection)
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace testsupport
