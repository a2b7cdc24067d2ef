/*
 * Creates and renames files without ever replacing an existing one, and keeps the program's log
 * and the disk description file. Free names follow one pattern, stem+ext, then stem_1+ext up to
 * stem_9999+ext. An exclusive create or a no-replace rename decides, so a name taken meanwhile
 * just moves on to the next number. The log opens on its first Write and remembers a failure until
 * Restart. The description file is one global slot under its own mutex: Open fills it,
 * WriteDiskDetail appends to it, and Close either publishes it under a free name or deletes it.
 */
#include "OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

FILE* CreateFreshFile(const std::string& stem, const std::string& ext, std::string* path,
                      std::string* error) {
    for (int n = 0; n < 10000; ++n) {
        std::string name = n == 0 ? stem + ext : stem + "_" + std::to_string(n) + ext;
        // O_EXCL makes the existence check and the creation one step; EEXIST means the name is
        // taken, and any other error ends the search.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *error = name + ": " + std::strerror(errno);
            return nullptr;
        }
        FILE* f = ::fdopen(fd, "wb");
        // The descriptor is closed here because no FILE owns it yet.
        if (!f) {
            *error = name + ": " + std::strerror(errno);
            ::close(fd);
            return nullptr;
        }
        *path = name;
        return f;
    }
    *error = stem + ext + ": every free name is taken";
    return nullptr;
}

std::string RenameToFreeName(const std::string& path, const std::string& stem,
                             const std::string& ext, std::string* error) {
    for (int n = 0; n < 10000; ++n) {
        std::string name = n == 0 ? stem + ext : stem + "_" + std::to_string(n) + ext;
        // RENAME_NOREPLACE fails with EEXIST instead of replacing a taken name, so the loop tries
        // the next suffix.
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return name;
        if (errno == EEXIST)
            continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace rename: a hard link fails on a taken name.
            if (::link(path.c_str(), name.c_str()) == 0) {
                ::unlink(path.c_str());
                return name;
            }
            if (errno == EEXIST)
                continue;
        }
        *error = name + ": " + std::strerror(errno);
        return std::string();
    }
    *error = stem + ext + ": every free name is taken";
    return std::string();
}

std::string RenameAsPartial(const std::string& path, std::string* error) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // The extension is taken only from a dot inside the last path component. Example: "a/b.asf"
    // becomes "a/b-partial.asf", while "d.v2/rec" has no such dot and becomes "d.v2/rec-partial".
    const size_t at = dot != std::string::npos && dot > nameStart ? dot : path.size();
    return RenameToFreeName(path, path.substr(0, at) + "-partial", path.substr(at), error);
}

std::string LocalStamp(time_t t) {
    struct tm tm {};
    localtime_r(&t, &tm);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0; the result is always 15 characters, well inside
    // the 32-byte buffer.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

CDiskLog& CDiskLog::Instance() {
    static CDiskLog log;
    return log;
}

bool CDiskLog::Write(const std::string& text) {
    std::function<void(const std::string&)> report;
    std::string failure;
    bool ok = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A single time value stamps both the new file's name and the line, and a test clock
        // replaces std::time.
        time_t now = m_clock ? m_clock() : std::time(nullptr);
        // m_failed stops any retry: after one failure, every later Write returns false without
        // touching the disk, so the failure is reported only once.
        if (!m_file && !m_failed) {
            std::string error;
            m_file = CreateFreshFile("./logfile-" + LocalStamp(now), ".txt", &m_path, &error);
            if (!m_file) {
                m_failed = true;
                failure = "Log file cannot be created: " + error + "\n";
            }
        }
        if (m_file) {
            // 1 + 15 + 2 prefix bytes plus at most 4,077 bytes of text gives at most 4,095 bytes,
            // the same limit WriteLog's 4,096-byte buffer leaves.
            std::string line = "[" + LocalStamp(now) + "] " + text.substr(0, 4077);
            if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size() ||
                std::fflush(m_file) != 0) {
                failure =
                    "Log file cannot be written: " + m_path + ": " + std::strerror(errno) + "\n";
                std::fclose(m_file);
                m_file = nullptr;
                m_failed = true;
                // A log that never took a whole line holds nothing worth keeping: it goes.
                if (!m_written)
                    ::unlink(m_path.c_str());
            } else {
                m_written = true;
            }
        }
        if (!failure.empty())
            report = m_failureSink;
        ok = m_file != nullptr;
    }
    // The sink is copied under the lock but called after it is released, so a sink that writes to
    // the log again does not deadlock on the non-recursive mutex.
    if (!failure.empty() && report)
        report(failure);
    return ok;
}

std::string CDiskLog::Path() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_path;
}

void CDiskLog::SetFailureSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_failureSink = std::move(sink);
}

void CDiskLog::SetClock(std::function<time_t()> clock) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_clock = std::move(clock);
}

void CDiskLog::Restart() {
    // The failure sink and the clock are kept; only the file state is forgotten, so the next Write
    // makes a new file with a new stamp.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_path.clear();
    m_failed = false;
    m_written = false;
}

void WriteLog(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts longer messages to 4,095 bytes.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    CDiskLog::Instance().Write(text);
}

namespace {

// The description being written: under a temporary name until it is whole, so that a failed
// description (a full disk) leaves nothing under a final name.
std::mutex g_detailLock;
FILE* g_detail = nullptr;
int g_detailError = 0;
std::string g_detailTemporary;
std::string g_detailStem;

// The first of `stem` + `ext`, `stem` + "_1" + `ext`, ... that names nothing now.
std::string FirstFreeName(const std::string& stem, const std::string& ext) {
    for (int n = 0; n < 10000; ++n) {
        std::string name = n == 0 ? stem + ext : stem + "_" + std::to_string(n) + ext;
        struct stat st {};
        // lstat also sees a dangling symlink as taken; only ENOENT counts as free. If all 10,000
        // names are taken, the plain stem+ext is returned.
        if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT)
            return name;
    }
    return stem + ext;
}

}  // namespace

bool CDetailFile::Open(time_t now, std::string* path, std::string* error) {
    std::lock_guard<std::mutex> guard(g_detailLock);
    // Only one description can be open at a time; a second Open fails without touching the first.
    if (g_detail) {
        *error = "a description is being written";
        return false;
    }
    g_detailStem = "./diskdetail-" + LocalStamp(now);
    // The name it will have, as far as can be told now: the close takes the first free one.
    *path = FirstFreeName(g_detailStem, ".txt");
    std::string made;
    // The temporary file is a dot-prefixed ".part" with the same stamp; the final name is chosen
    // again when Close renames it.
    g_detail = CreateFreshFile("./.diskdetail-" + LocalStamp(now), ".part", &made, error);
    if (!g_detail) {
        // The reason is told for the name the description would have had.
        const size_t colon = error->find(": ");
        *error = *path + (colon == std::string::npos ? ": " + *error : error->substr(colon));
        return false;
    }
    g_detailTemporary = made;
    g_detailError = 0;
    return true;
}

bool CDetailFile::Close(std::string* path, std::string* error) {
    std::lock_guard<std::mutex> guard(g_detailLock);
    if (!g_detail)
        return false;
    // The first failure wins: an earlier write error, then fsync, then fclose. fclose always runs,
    // so the FILE is always released.
    int failed = g_detailError;
    if (!failed && ::fsync(::fileno(g_detail)) != 0)
        failed = errno;
    if (std::fclose(g_detail) != 0 && !failed)
        failed = errno;
    g_detail = nullptr;
    if (!failed) {
        const std::string placed = RenameToFreeName(g_detailTemporary, g_detailStem, ".txt", error);
        if (!placed.empty()) {
            *path = placed;
            return true;
        }
        // RenameToFreeName leaves errno from its last failing call; EIO stands in when errno is 0.
        // The message RenameToFreeName put in error is then replaced by strerror(failed).
        failed = errno ? errno : EIO;
    }
    ::unlink(g_detailTemporary.c_str());
    *error = std::strerror(failed);
    return false;
}

void WriteDiskDetail(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(g_detailLock);
    // After the first failed write, later writes are skipped, so the error Close reports is the
    // first one.
    if (!g_detail || g_detailError)
        return;
    size_t n = std::strlen(text);
    if (std::fwrite(text, 1, n, g_detail) != n || std::fflush(g_detail) != 0)
        g_detailError = errno ? errno : EIO;
}
