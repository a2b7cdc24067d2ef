#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

// Hands out non-zero 32-bit ids for objects. A call in progress keeps its object alive
// through the shared pointer it got, so closing a handle while another thread uses it is
// safe; an unknown or closed id gives null.
template <class T>
class HandleTable {
public:
    uint32_t Add(std::shared_ptr<T> object) {
        std::lock_guard<std::mutex> lock(m_lock);
        do {
            if (++m_next == 0)
                m_next = 1;
        } while (m_objects.count(m_next));
        m_objects.emplace(m_next, std::move(object));
        return m_next;
    }
    std::shared_ptr<T> Get(uint32_t id) const {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_objects.find(id);
        return it == m_objects.end() ? nullptr : it->second;
    }
    std::shared_ptr<T> Remove(uint32_t id) {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_objects.find(id);
        if (it == m_objects.end())
            return nullptr;
        std::shared_ptr<T> object = std::move(it->second);
        m_objects.erase(it);
        return object;
    }

private:
    mutable std::mutex m_lock;
    std::unordered_map<uint32_t, std::shared_ptr<T>> m_objects;
    uint32_t m_next = 0;
};
