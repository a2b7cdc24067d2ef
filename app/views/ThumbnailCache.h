#pragma once

// The preview pictures of the file groups: BMP files in a folder of the user's cache
// ($XDG_CACHE_HOME/korvane/thumbs/, owner-only), each made under a new name that no other
// process can take. The cache alone deletes them: when the groups they belong to are replaced
// (Clear) and when it is destroyed at exit. Create may be called from worker threads.

#include <QString>
#include <mutex>
#include <set>

class CThumbnailCache {
public:
    CThumbnailCache();
    // Deletes every file it made.
    ~CThumbnailCache();
    CThumbnailCache(const CThumbnailCache&) = delete;
    CThumbnailCache& operator=(const CThumbnailCache&) = delete;

    // The folder (made owner-only on first use), with '/'; empty when it cannot be made.
    static QString Folder();
    // A new empty file "previewXXXXXX.bmp", created exclusively; empty on failure.
    QString Create();
    // Deletes one file the cache made (a capture that failed).
    void Remove(const QString& path);
    // Deletes every file the cache made.
    void Clear();
    bool Owns(const QString& path) const;
    size_t Count() const;

private:
    mutable std::mutex m_lock;
    std::set<QString> m_files;
};
