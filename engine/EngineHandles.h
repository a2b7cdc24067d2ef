#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// The engine's handles: non-zero 32-bit ids for its players, converters and GPS-data
// separations, all from one table so that a handle of one kind is never taken for another.
// A call keeps its object alive through the shared pointer it got, so a close on another
// thread cannot pull the object away underneath it; an unknown, closed or wrong-kind id
// gives null. Ids are not handed out again until the counter wraps.
class CEngineHandles {
public:
    enum class Kind { kPlayer, kConverter, kSeparation };

    // The engine's table, created on first use.
    static CEngineHandles& Instance();

    template <class T>
    uint32_t Add(Kind kind, std::shared_ptr<T> object) {
        return AddObject(kind, std::static_pointer_cast<void>(std::move(object)));
    }
    template <class T>
    std::shared_ptr<T> Get(uint32_t id, Kind kind) const {
        return std::static_pointer_cast<T>(GetObject(id, kind));
    }
    // Takes the object out of the table; null when the id is not one of `kind`.
    template <class T>
    std::shared_ptr<T> Remove(uint32_t id, Kind kind) {
        return std::static_pointer_cast<T>(RemoveObject(id, kind));
    }
    // Empties the table, handing back every object of `kind` (to be closed).
    template <class T>
    std::vector<std::shared_ptr<T>> RemoveAll(Kind kind) {
        std::vector<std::shared_ptr<T>> objects;
        for (auto& object : RemoveAllObjects(kind))
            objects.push_back(std::static_pointer_cast<T>(std::move(object)));
        return objects;
    }

private:
    struct Entry {
        Kind kind;
        std::shared_ptr<void> object;
    };

    uint32_t AddObject(Kind kind, std::shared_ptr<void> object);
    std::shared_ptr<void> GetObject(uint32_t id, Kind kind) const;
    std::shared_ptr<void> RemoveObject(uint32_t id, Kind kind);
    std::vector<std::shared_ptr<void>> RemoveAllObjects(Kind kind);

    mutable std::mutex m_lock;
    std::unordered_map<uint32_t, Entry> m_entries;
    uint32_t m_next = 0;
};
