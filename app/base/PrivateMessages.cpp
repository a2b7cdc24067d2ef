/*
 * Keeps a locked map from receiver ids to live CMessageReceiver objects and delivers posts through
 * it. Receivers enter the map in their constructor and leave in their destructor. Post looks the
 * id up and hands the event to Qt's queue under that same lock, so a receiver cannot be removed
 * between lookup and queueing.
 */
#include "PrivateMessages.h"

#include <QCoreApplication>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "LogWriter.h"

namespace {

// The live receivers. A post looks its receiver up and queues the event under the same lock
// that a receiver's destructor takes to leave, so an event is either queued before the
// receiver leaves (and dropped with it by QObject's destructor) or not queued at all.
struct ReceiverRegistry {
    std::mutex lock;
    std::unordered_map<uintptr_t, CMessageReceiver*> receivers;
    // Counts up from kFirstGeneratedReceiver, past every well-known id.
    uintptr_t nextId = kFirstGeneratedReceiver;
};

ReceiverRegistry& Registry() {
    // Never destroyed: receivers and posting threads may outlive static destruction order.
    static ReceiverRegistry* registry = new ReceiverRegistry;
    return *registry;
}

bool Post(uintptr_t receiver, std::unique_ptr<CMessageEvent> event) {
    // Returning here drops the unique_ptr, freeing the event and its blocks.
    if (receiver == kReceiverNone || !IsPrivateMessageType(event->Message()))
        return false;
    ReceiverRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.receivers.find(receiver);
    if (it == r.receivers.end())
        return false;
    // Qt takes ownership of the released event and delivers it on the receiver's thread.
    QCoreApplication::postEvent(it->second, event.release());
    return true;
}

}  // namespace

CMessageEvent* CMessageEvent::From(QEvent* event) {
    // The type check comes first, so the many ordinary events a QObject receives skip the
    // dynamic_cast.
    if (!event || !IsPrivateMessageType(event->type()))
        return nullptr;
    return dynamic_cast<CMessageEvent*>(event);
}

bool CMessageEvent::CopyBlock(const QByteArray& block, void* out, size_t size) {
    // Only the first size bytes are copied; a longer block is accepted and its rest ignored, e.g.
    // a 44-byte block read as a 40-byte record succeeds.
    if (!out || static_cast<size_t>(block.size()) < size)
        return false;
    std::memcpy(out, block.constData(), size);
    return true;
}

CMessageReceiver::CMessageReceiver(Handler handler, uintptr_t fixedId, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {
    ReceiverRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (fixedId != kReceiverNone) {
        // The first holder keeps the mapping; m_id stays 0, so this receiver's destructor leaves
        // the map alone.
        if (r.receivers.count(fixedId)) {
            KLOG(2, "message receiver %zu is already registered; a second one gets no id",
                 static_cast<size_t>(fixedId));
            return;
        }
        m_id = fixedId;
    } else {
        m_id = r.nextId++;
    }
    r.receivers[m_id] = this;
}

CMessageReceiver::~CMessageReceiver() {
    // Id 0 was never put in the map, so there is nothing to remove.
    if (m_id == kReceiverNone)
        return;
    ReceiverRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.receivers.erase(m_id);
}

void CMessageReceiver::customEvent(QEvent* event) {
    if (CMessageEvent* message = CMessageEvent::From(event)) {
        if (m_handler)
            m_handler(*message);
    }
}

bool PostMessageTo(uintptr_t receiver, int message, uintptr_t wParam, intptr_t lParam) {
    if (!IsPrivateMessageType(message))
        return false;
    return Post(receiver, std::make_unique<CMessageEvent>(message, wParam, lParam));
}

bool PostMessageTo(uintptr_t receiver, int message, QByteArray wBlock, QByteArray lBlock,
                   uintptr_t wParam, intptr_t lParam) {
    if (!IsPrivateMessageType(message))
        return false;
    return Post(receiver, std::make_unique<CMessageEvent>(message, wParam, lParam,
                                                          std::move(wBlock), std::move(lBlock)));
}

int32_t PostEngineMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Numbers above QEvent::MaxUser are rejected before the cast to int; PostMessageTo's
    // private-range check then applies.
    if (message > static_cast<uint32_t>(QEvent::MaxUser))
        return 0;
    return PostMessageTo(window, static_cast<int>(message), wParam, lParam) ? 1 : 0;
}

bool IsReceiverAlive(uintptr_t receiver) {
    ReceiverRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.receivers.count(receiver) != 0;
}
