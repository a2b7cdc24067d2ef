#pragma once

// The private messages that reach one receiver in a test, as (message, wParam, lParam).

#include <QCoreApplication>
#include <vector>

#include "PrivateMessages.h"

class MessageInbox {
public:
    struct Seen {
        int message;
        uintptr_t wParam;
        intptr_t lParam;
        bool operator==(const Seen&) const = default;
    };
    // `fixedId` 0 takes a generated id; kReceiverMainDialog stands in for the main dialog.
    explicit MessageInbox(uintptr_t fixedId = 0)
        : m_receiver(
              [this](CMessageEvent& m) {
                  m_seen.push_back({m.Message(), m.WParam(), m.LParam()});
              },
              fixedId) {}
    uintptr_t Id() const { return m_receiver.Id(); }
    // What arrived once every queued message was delivered (three rounds, for messages that
    // windows pass on).
    std::vector<Seen> Take() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        std::vector<Seen> out;
        out.swap(m_seen);
        return out;
    }

private:
    std::vector<Seen> m_seen;
    CMessageReceiver m_receiver;
};
