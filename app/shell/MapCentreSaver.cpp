/*
 * Throttles writes of the map centre. Update stores each centre and writes it when it differs from
 * the last written one and the interval has passed; Flush writes any centre still pending.
 */
#include "MapCentreSaver.h"

#include <chrono>
#include <utility>

CMapCentreSaver::CMapCentreSaver(Writer writer, int64_t intervalMs, Clock clock)
    : m_writer(std::move(writer)), m_intervalMs(intervalMs), m_clock(std::move(clock)) {
    if (!m_clock) {
        m_clock = [] {
            using namespace std::chrono;
            return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        };
    }
}

void CMapCentreSaver::Update(const QString& longitude, const QString& latitude) {
    m_longitude = longitude;
    m_latitude = latitude;
    m_pending = !m_everWritten || longitude != m_writtenLongitude || latitude != m_writtenLatitude;
    if (m_pending && (!m_everWritten || m_clock() - m_lastWriteMs >= m_intervalMs))
        Write();
}

void CMapCentreSaver::Flush() {
    if (m_pending)
        Write();
}

bool CMapCentreSaver::Write() {
    // The time is stamped before the write, so once one write has succeeded, a failed write also
    // waits a full interval before Update tries again.
    m_lastWriteMs = m_clock();
    if (!m_writer || !m_writer(m_longitude, m_latitude))
        return false;
    m_writtenLongitude = m_longitude;
    m_writtenLatitude = m_latitude;
    m_everWritten = true;
    m_pending = false;
    return true;
}
