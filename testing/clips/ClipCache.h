#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// Keeps what was made for a key, so the many tests of one program that ask for the same
// clip make it once. Entries live until the process ends. A failed make is not kept.
template <typename T>
class ClipCache {
public:
    using Maker = std::function<std::shared_ptr<const T>(std::string* error)>;

    std::shared_ptr<const T> Get(const std::string& key, const Maker& make, std::string* error) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_items.find(key);
        if (it != m_items.end())
            return it->second;
        std::shared_ptr<const T> made = make(error);
        if (made)
            m_items.emplace(key, made);
        return made;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const T>> m_items;
};
