#pragma once

// CMapCentreSaver: keeps the map centre for the settings file, which the map moves to with
// every GPS fix while a recording plays. A centre is written only when it differs from the
// one last written, at most once per interval (the first change at once), and the last one
// not yet written goes out at Flush (the program's end). Writing means replacing the whole
// settings file, too slow to do on the UI thread at every fix.

#include <QString>
#include <cstdint>
#include <functional>

class CMapCentreSaver {
public:
    // Writes longitude and latitude; false when it failed (tried again with the next change).
    using Writer = std::function<bool(const QString& longitude, const QString& latitude)>;
    // Milliseconds of a steady clock.
    using Clock = std::function<int64_t()>;

    static constexpr int64_t kIntervalMs = 5000;

    explicit CMapCentreSaver(Writer writer, int64_t intervalMs = kIntervalMs, Clock clock = {});

    void Update(const QString& longitude, const QString& latitude);
    // Writes the centre still waiting, if any.
    void Flush();
    bool HasPending() const { return m_pending; }

private:
    bool Write();

    Writer m_writer;
    int64_t m_intervalMs;
    Clock m_clock;
    QString m_longitude;
    QString m_latitude;
    QString m_writtenLongitude;
    QString m_writtenLatitude;
    bool m_pending = false;
    bool m_everWritten = false;
    int64_t m_lastWriteMs = 0;
};
