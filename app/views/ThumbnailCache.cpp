/*
 * Records every preview file it creates in one mutex-guarded set, so worker threads may call
 * Create while the UI thread calls Remove or Clear. Folder checks the cache folder, Create makes a
 * new empty file in it and records the path, and Remove and Clear delete only recorded paths.
 */
#include "ThumbnailCache.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>

#include "UiLog.h"

CThumbnailCache::CThumbnailCache() = default;

CThumbnailCache::~CThumbnailCache() {
    Clear();
}

QString CThumbnailCache::Folder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    QString base = cache && *cache ? QString::fromLocal8Bit(cache)
                                   : QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = base + QStringLiteral("/korvane/thumbs/");
    if (!QDir().mkpath(folder))
        return QString();
    const QByteArray local = QFile::encodeName(folder);
    struct stat info {};
    // A folder that is not a directory owned by the current user is refused, so files never go
    // into a folder another account controls; only then is it narrowed to owner-only.
    if (::stat(local.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid()) {
        LogText(2, QStringLiteral("thumbnail folder %1 is not ours").arg(folder));
        return QString();
    }
    ::chmod(local.constData(), 0700);
    return folder;
}

QString CThumbnailCache::Create() {
    const QString folder = Folder();
    if (folder.isEmpty())
        return QString();
    std::string name =
        QFile::encodeName(folder + QStringLiteral("previewXXXXXX.bmp")).toStdString();
    // mkstemps fills in the six X's, keeps the 4-character ".bmp" suffix and creates the file
    // exclusively; the descriptor is closed at once because the capture writes by path.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return QString();
    ::close(fd);
    const QString path = QFile::decodeName(QByteArray::fromStdString(name));
    std::lock_guard<std::mutex> lock(m_lock);
    m_files.insert(path);
    return path;
}

void CThumbnailCache::Remove(const QString& path) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Only a path still in the set is deleted, so a path already cleared, or never made here,
    // stays untouched.
    if (m_files.erase(path))
        QFile::remove(path);
}

void CThumbnailCache::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const QString& path : m_files)
        QFile::remove(path);
    m_files.clear();
}

bool CThumbnailCache::Owns(const QString& path) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_files.count(path) != 0;
}

size_t CThumbnailCache::Count() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_files.size();
}
