/*
 * Watches the process's mount table through a descriptor kept open and a Qt exception notifier.
 * Each notification rereads the whole table, compares its set of lines with the previous set, and
 * calls the handler for gained and lost entries.
 */
#include "MountWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>

CMountWatcher::CMountWatcher(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {
    m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // This reading is the baseline, so the first report compares against the state at
    // construction.
    m_entries = ParseTable(ReadTable());
    // The kernel marks a changed mount table as an exceptional condition (POLLPRI).
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CMountWatcher::CheckTable);
}

CMountWatcher::~CMountWatcher() {
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray CMountWatcher::ReadTable() const {
    QByteArray text;
    // Seeking back to the start makes each read return the whole current table, not the rest of
    // the previous one.
    if (m_fd < 0 || ::lseek(m_fd, 0, SEEK_SET) < 0)
        return text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    return text;
}

std::set<QByteArray> CMountWatcher::ParseTable(const QByteArray& text) {
    std::set<QByteArray> entries;
    // Whole lines are the keys, so a mount whose line changes counts as both lost and gained.
    for (const QByteArray& line : text.split('\n')) {
        if (!line.trimmed().isEmpty())
            entries.insert(line);
    }
    return entries;
}

void CMountWatcher::CheckTable() {
    std::set<QByteArray> now = ParseTable(ReadTable());
    const bool gained = std::any_of(now.begin(), now.end(),
                                    [this](const QByteArray& e) { return !m_entries.count(e); });
    const bool lost = std::any_of(m_entries.begin(), m_entries.end(),
                                  [&now](const QByteArray& e) { return !now.count(e); });
    // The stored set is updated even with no handler, so later reports stay relative to the latest
    // reading.
    m_entries = std::move(now);
    if (!m_handler)
        return;
    if (gained)
        m_handler(kArrival);
    if (lost)
        m_handler(kRemoveComplete);
}
