/*
 * Keeps one process-wide map from non-zero 32-bit ids to shared objects tagged with a kind, and
 * every method holds the one mutex for its whole body. AddObject moves a wrapping counter past
 * zero and past any id still in the map, so an id comes back only after a wrap and only once its
 * entry is gone. Get, Remove and RemoveAll match both the id and the kind, so an id of another
 * kind behaves like an unknown one.
 */
#include "EngineHandles.h"

CEngineHandles& CEngineHandles::Instance() {
    static CEngineHandles table;
    return table;
}

uint32_t CEngineHandles::AddObject(Kind kind, std::shared_ptr<void> object) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Zero is never handed out: from 4294967295 the increment wraps to 0, and the counter moves on
    // to 1.
    do {
        if (++m_next == 0)
            m_next = 1;
    } while (m_entries.count(m_next));
    m_entries.emplace(m_next, Entry{kind, std::move(object)});
    return m_next;
}

std::shared_ptr<void> CEngineHandles::GetObject(uint32_t id, Kind kind) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end() || it->second.kind != kind)
        return nullptr;
    return it->second.object;
}

std::shared_ptr<void> CEngineHandles::RemoveObject(uint32_t id, Kind kind) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end() || it->second.kind != kind)
        return nullptr;
    // The object is moved out before the erase, so the entry does not drop its reference while the
    // lock is held; the caller gets it instead.
    std::shared_ptr<void> object = std::move(it->second.object);
    m_entries.erase(it);
    return object;
}

std::vector<std::shared_ptr<void>> CEngineHandles::RemoveAllObjects(Kind kind) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::shared_ptr<void>> objects;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.kind == kind) {
            objects.push_back(std::move(it->second.object));
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    return objects;
}
