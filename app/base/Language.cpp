/*
 * Keeps one process-wide language table, made on first use and guarded by its own mutex, and
 * answers text lookups from a per-number cache before falling back to reading the INI file.
 * SetFile swaps the file and empties the cache, so no text cached from the old file is returned
 * afterwards.
 */
#include "Language.h"

#include <fcntl.h>
#include <unistd.h>
#include <mutex>

#include "AutoLock.h"
#include "IniFile.h"

namespace {

std::mutex g_instanceLock;
CLanguage* g_instance = nullptr;

// Opened with O_NONBLOCK so a FIFO path cannot block the check; the descriptor is only a probe and
// is closed at once.
bool CanOpenForReading(const QString& path) {
    const QByteArray local = path.toUtf8();
    int fd = open(local.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

}  // namespace

CLanguage* CLanguage::Instance() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        g_instance = new CLanguage;
    return g_instance;
}

void CLanguage::Release() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

int CLanguage::SetFile(const QString& path) {
    CAutoLock lock(&m_lock);
    // Setting the current path again returns 0 and keeps the cache as it is.
    if (path == m_path || !CanOpenForReading(path))
        return 0;
    m_path = path;
    m_cache.clear();
    return 1;
}

QString CLanguage::GetFile() const {
    CAutoLock lock(&m_lock);
    return m_path;
}

int CLanguage::Lookup(int number, QString& text) {
    CAutoLock lock(&m_lock);
    auto cached = m_cache.find(number);
    if (cached != m_cache.end()) {
        text = cached->second;
        return 1;
    }
    if (m_path.isEmpty())
        return 0;
    const std::string value =
        IniFile::ReadString(m_path.toStdString(), "STRING", std::to_string(number), std::string());
    if (value.empty())
        return 0;
    QString found = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    if (found.size() > kMaxTextLength) {
        qsizetype cut = kMaxTextLength;
        // Example: for a 300-unit text whose 258th unit is a high surrogate, the cut falls at 257,
        // so no lone half of a pair is kept.
        if (found.at(cut - 1).isHighSurrogate())
            --cut;
        found.truncate(cut);
    }
    m_cache.emplace(number, found);
    text = found;
    return 1;
}

QString CLanguage::GetString(int number) {
    QString text;
    Lookup(number, text);
    return text;
}
