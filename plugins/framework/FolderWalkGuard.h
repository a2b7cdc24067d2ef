#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>

// Bounds a folder recursion: a folder is entered at most once (a link that leads back into
// the walk is not followed again) and never deeper than a fixed depth.
class FolderWalkGuard {
public:
    static constexpr int kMaxDepth = 8;

    // True when the folder may be entered; the caller then calls Leave when done.
    bool Enter(const std::string& folder);
    void Leave() { --m_depth; }

private:
    std::set<std::pair<dev_t, ino_t>> m_visited;
    int m_depth = 0;
};

// Enters on construction and leaves on destruction when entered.
class FolderWalkScope {
public:
    FolderWalkScope(FolderWalkGuard* guard, const std::string& folder)
        : m_guard(guard), m_entered(guard->Enter(folder)) {}
    ~FolderWalkScope() {
        if (m_entered)
            m_guard->Leave();
    }
    FolderWalkScope(const FolderWalkScope&) = delete;
    FolderWalkScope& operator=(const FolderWalkScope&) = delete;
    bool Entered() const { return m_entered; }

private:
    FolderWalkGuard* m_guard;
    bool m_entered;
};
