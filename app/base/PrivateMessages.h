#pragma once

// The program's private messages: how worker threads and engine callbacks talk to windows,
// and how windows of the UI thread post to each other.
//
// A message is a CMessageEvent (a QEvent of type QEvent::User + n) carrying two plain
// values, wParam and lParam, and up to two owned data blocks that are freed with the event,
// whether it was delivered or not. Messages are addressed to receivers by id: a window
// registers a CMessageReceiver (as a member, or as a child object) and gets an id that any
// thread may post to. A post to an id that is not (or no longer) registered returns false
// and the event is dropped with its blocks, so a worker never posts into a destroyed window.
//
//     class CDlgVideo : public QWidget {
//         CMessageReceiver m_messages{this, [this](CMessageEvent& m) { OnMessage(m); }};
//     };
//     // on any thread:
//     PostMessageTo(videoId, WM_PLAY_END);
//     PostMessageTo(mainId, WM_GPS_INFO, QByteArray(gps, 44), QByteArray(time, 8));
//
// Handlers run on the thread that made the receiver (the UI thread for every window).

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <cstdint>
#include <functional>

// Event types: QEvent::User + n for the message WM_USER + n.
enum PrivateMessage : int {
    WM_CALENDAR_DAY_CLICK = QEvent::User + 101,  // day grid -> calendar frame: year<<16|month, day
    WM_PICTURE_CLICK = QEvent::User + 500,       // preview picture -> its cell
    WM_PICTURE_DOUBLE_CLICK = QEvent::User + 501,
    WM_PICTURE_RIGHT_CLICK = QEvent::User + 502,
    WM_SLIDER_FIRST = QEvent::User + 2012,  // sliders and pickers: control id, position
    WM_SLIDER_LAST = QEvent::User + 2016,
    WM_CONVERT_NOTIFY = QEvent::User + 4096,  // code (1 = finished), value
    WM_PLAY_END = QEvent::User + 4101,
    WM_GPS_INFO = QEvent::User + 4102,      // blocks: 44-byte GPS part, 8-byte time
    WM_STATUS_INFO = QEvent::User + 4103,   // blocks: 28-byte status part, 8-byte time
    WM_GSENSOR_INFO = QEvent::User + 4104,  // blocks: 24-byte G-sensor entry, 8-byte time
    WM_CTRLBAR_NOTIFY = QEvent::User + 4112,
    WM_INIT_DRAW = QEvent::User + 4115,  // from the engine: channel
    WM_CTRLBAR_COMMAND = QEvent::User + 4128,
    WM_SWITCH_PANEL = QEvent::User + 4129,
    WM_PREVIEW_SELECT = QEvent::User + 4130,
    WM_FILELIST_NOTIFY = QEvent::User + 4131,
    WM_FILETYPE_NOTIFY = QEvent::User + 4132,
    WM_CALENDAR_SELECT = QEvent::User + 4133,
    WM_FILE_PANEL_COMMAND = QEvent::User + 4134,
    WM_PREVIEW_NOTIFY = QEvent::User + 4136,
    WM_CAPTURE_CLICK = QEvent::User + 4137,
    WM_PANELVIDEO_NOTIFY = QEvent::User + 4138,
    WM_SEARCH_DAY = QEvent::User + 4139,     // search worker's thread id
    WM_STOP_WORKERS = QEvent::User + 4140,   // sent by nothing; stops the workers and play
    WM_SEARCH_RESULT = QEvent::User + 4141,  // search worker's thread id
    WM_PREVIEW_UPDATE = QEvent::User + 4142,
    WM_CHANNEL_RECORD_CLICK = QEvent::User + 4143,
    WM_FILETYPE_RESERVED = QEvent::User + 4144,  // sent by nothing
    WM_FILE_PANEL_SIZE = QEvent::User + 4145,
    WM_PANELVIDEO_CHANGE = QEvent::User + 4146,
    WM_SEARCH_DONE = QEvent::User + 4147,  // search worker's thread id
    WM_OPEN_SETTINGS = QEvent::User + 4148,
    WM_FILE_PANEL_SHOW = QEvent::User + 4149,
    WM_VIDEO_PANEL_UPDATE = QEvent::User + 4150,
    WM_SHOW_MENU = QEvent::User + 4153,
    // A channel window's delete and save-a-copy commands (see FileCommand below).
    WM_FILE_DELETE = QEvent::User + 4160,
    WM_FILE_COPY = QEvent::User + 4161,
    WM_OPEN_PATH = QEvent::User + 4162,
    WM_CHECK_CHANGED = QEvent::User + 4163,
    WM_STATUS_ITEMS_CHANGED = QEvent::User + 4164,
    // The folder search's worker to the main window (wParam the worker's thread id): the
    // check failed (lParam the engine's result, block the path), the plug-in's name block,
    // and the count of recordings found so far (lParam).
    WM_SEARCH_FAILED = QEvent::User + 4170,
    WM_SEARCH_PLUGIN = QEvent::User + 4171,
    WM_SEARCH_COUNT = QEvent::User + 4172,
    // A copy's worker to its job: lParam the engine's result.
    WM_COPY_DONE = QEvent::User + 4173,
    WM_PROGRESS_SEEK = QEvent::User + 8001,
    WM_PROGRESS_DRAG = QEvent::User + 8002,
    WM_PROGRESS_PRESS = QEvent::User + 8004,
    WM_PICTURE_SELECT = QEvent::User + 8192,  // picture windows -> sheet: picture index
    // A command posted to a window as a menu item or button would give it: the command id in
    // wParam (MainCommand for the main dialog), 0 in lParam. Numbered apart from the
    // WM_USER messages above.
    WM_COMMAND = QEvent::User + 8100,
};

// Commands of the main dialog that other windows post to it with WM_COMMAND.
enum MainCommand : int {
    ID_FIND_FILE = 32776,    // the search-file dialog
    ID_OPEN_FOLDER = 57601,  // the open-folder command
};

// WM_FILE_DELETE and WM_FILE_COPY, from a channel window to the main dialog: wParam the
// command (the first command + the window's index), lParam the window's index, which is the
// slot of the recording's file that window shows, and the w block the recording shown (a
// FileGroupCopy: the recording the window's menu named when it opened). The main dialog acts on
// that recording wherever its lists hold it now, never on a list entry of some index; when they
// no longer hold it, it says so and does nothing.
enum FileCommand : int {
    ID_FILE_DELETE_FIRST = 32789,
    ID_FILE_COPY_FIRST = 32800,
};
constexpr int kFileCommandWindows = 9;

// The n of WM_USER + n for a message, and back.
constexpr int MessageNumber(int type) {
    return type - QEvent::User;
}
constexpr int MessageType(int number) {
    return QEvent::User + number;
}
// True for an event type in the private range.
constexpr bool IsPrivateMessageType(int type) {
    return type >= QEvent::User + 1 && type <= QEvent::User + 8192;
}

class CMessageEvent : public QEvent {
public:
    CMessageEvent(int type, uintptr_t wParam, intptr_t lParam, QByteArray wBlock = {},
                  QByteArray lBlock = {})
        : QEvent(static_cast<QEvent::Type>(type)),
          m_wParam(wParam),
          m_lParam(lParam),
          m_wBlock(std::move(wBlock)),
          m_lBlock(std::move(lBlock)) {}

    int Message() const { return static_cast<int>(type()); }
    uintptr_t WParam() const { return m_wParam; }
    intptr_t LParam() const { return m_lParam; }
    // The blocks that stand in for the heap blocks a message carries in wParam and lParam.
    const QByteArray& WBlock() const { return m_wBlock; }
    const QByteArray& LBlock() const { return m_lBlock; }
    // A block as a record, copied out; false when the block is shorter than the record.
    template <typename T>
    bool WBlockAs(T* out) const {
        return CopyBlock(m_wBlock, out, sizeof(T));
    }
    template <typename T>
    bool LBlockAs(T* out) const {
        return CopyBlock(m_lBlock, out, sizeof(T));
    }

    // The event as a private message, or null.
    static CMessageEvent* From(QEvent* event);

private:
    static bool CopyBlock(const QByteArray& block, void* out, size_t size);

    uintptr_t m_wParam;
    intptr_t m_lParam;
    QByteArray m_wBlock;
    QByteArray m_lBlock;
};

// Well-known receiver ids; any other receiver gets a generated id (never 0, never reused).
enum : uintptr_t {
    kReceiverNone = 0,
    kReceiverMainDialog = 1,
    kReceiverVideoView = 2,
    kReceiverFilePanel = 3,
    kReceiverPreviewPage = 4,
    kFirstGeneratedReceiver = 0x10000,
};

// A registered message target. The handler gets every private message posted to Id(); other
// events are ignored. Registration ends when the receiver is destroyed: events still queued
// for it are dropped (their blocks freed) and later posts to its id fail.
class CMessageReceiver : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(CMessageEvent&)>;
    // `fixedId` 0 generates an id; a well-known id that another live receiver holds is
    // refused (Id() stays 0, logged).
    explicit CMessageReceiver(Handler handler, uintptr_t fixedId = 0, QObject* parent = nullptr);
    CMessageReceiver(QObject* parent, Handler handler, uintptr_t fixedId = 0)
        : CMessageReceiver(std::move(handler), fixedId, parent) {}
    ~CMessageReceiver() override;

    uintptr_t Id() const { return m_id; }

protected:
    void customEvent(QEvent* event) override;

private:
    Handler m_handler;
    uintptr_t m_id = 0;
};

// Posts a message to a receiver from any thread; never waits for the receiver's thread.
// True when queued; false when no receiver has the id or the type is not a private message
// (the blocks are then freed here).
bool PostMessageTo(uintptr_t receiver, int message, uintptr_t wParam = 0, intptr_t lParam = 0);
bool PostMessageTo(uintptr_t receiver, int message, QByteArray wBlock, QByteArray lBlock = {},
                   uintptr_t wParam = 0, intptr_t lParam = 0);

// The engine's post function (AVPLAY_SetPostMessage): `window` is a receiver id, `message`
// a PrivateMessage value. 1 when queued, 0 when the receiver is gone.
int32_t PostEngineMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// True while a receiver holds the id.
bool IsReceiverAlive(uintptr_t receiver);
