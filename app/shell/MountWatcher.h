#pragma once

// CMountWatcher: tells when volumes are mounted or unmounted. The kernel flags the process's
// mount table (/proc/self/mountinfo) with POLLPRI on every change; the watcher then reads the
// table again and reports an arrival (0x8000) when it gained an entry and a removal (0x8004)
// when it lost one, both for a change that did both. Runs on the thread that made it.

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <set>

class QSocketNotifier;

class CMountWatcher : public QObject {
    Q_OBJECT
public:
    enum : uint32_t { kArrival = 0x8000, kRemoveComplete = 0x8004 };
    using Handler = std::function<void(uint32_t event)>;

    explicit CMountWatcher(Handler handler, QObject* parent = nullptr);
    ~CMountWatcher() override;

    // False when the mount table could not be opened (nothing is then reported).
    bool IsWatching() const { return m_fd >= 0; }
    // Reads the table and reports what changed since the last reading.
    void CheckTable();

    // The entries of a mount table's text, one per line.
    static std::set<QByteArray> ParseTable(const QByteArray& text);

private:
    QByteArray ReadTable() const;

    Handler m_handler;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::set<QByteArray> m_entries;
};
