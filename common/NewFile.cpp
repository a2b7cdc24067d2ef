/*
 * Writes a new file under a temporary name ".part-<pid>-<n>" in the final folder and moves it to
 * its final name only after it is complete and synced, with a rename that never replaces. A
 * process-wide set of pending final names, guarded by its own mutex, makes names still being
 * written count as taken, alongside lstat. Create reserves the name, Write or a descriptor writer
 * fills the file, and Commit or CommitPartial ends it. Discard, also run by the destructor,
 * removes the temporary file and frees the reservation. The first error sticks, and every later
 * step checks Failed().
 */
#include "NewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// CommitPartial splits at the last occurrence of this mark, so FreeName puts "_n" between the mark
// and the extension.
constexpr char kPartialMark[] = "-partial";

// Keeps the trailing '/', so a temporary name is built by plain concatenation; a path without '/'
// gives an empty folder, the working directory.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The final names of the files this library is writing: taken for every other new file,
// as if they were on the disk already.
std::mutex& PendingLock() {
    // Function-local statics are built on their first call, whatever order the statics of other
    // files are built in.
    static std::mutex lock;
    return lock;
}
std::set<std::string>& Pending() {
    static std::set<std::string> names;
    return names;
}

bool IsPending(const std::string& path) {
    std::lock_guard<std::mutex> guard(PendingLock());
    return Pending().count(path) != 0;
}

bool NameTaken(const std::string& path) {
    struct stat st {};
    // Any lstat failure other than ENOENT, such as EACCES, counts as taken: a name is free only
    // when it is known to be absent.
    return IsPending(path) || lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

CNewFile::~CNewFile() {
    Discard();
}

void CNewFile::SetError(const std::string& path, int error) {
    // Only the first failure is kept, so a later close or cleanup error does not hide its cause.
    if (!m_error.empty())
        return;
    m_error = path + ": " + std::strerror(error);
    m_code = error;
}

void CNewFile::Fail(const std::string& error) {
    if (!m_error.empty())
        return;
    m_error = error.empty() ? std::string("write failed") : error;
    m_code = EIO;
}

bool CNewFile::Create(const std::string& finalPath) {
    // Drops any earlier temporary file and reservation, so one object can be used for several
    // files.
    Discard();
    m_error.clear();
    m_code = 0;
    m_final = finalPath;
    if (finalPath.empty() || finalPath.back() == '/') {
        m_error = "no file name";
        return false;
    }
    struct stat st {};
    if (IsPending(finalPath) || lstat(finalPath.c_str(), &st) == 0) {
        SetError(finalPath, EEXIST);
        return false;
    }
    // errno still holds lstat's result; other errors, such as EACCES on the folder, fail at once.
    if (errno != ENOENT) {
        SetError(finalPath, errno);
        return false;
    }
    // A short name of its own in the same folder: the final name may already be as long as
    // the file system allows.
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(finalPath);
    // O_EXCL fails with EEXIST on a leftover temporary name, and the counter moves on, up to 100
    // tries; pid 4321 with counter 7 gives "/out/.part-4321-7".
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name =
            folder + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            std::lock_guard<std::mutex> guard(PendingLock());
            // The set is checked again under the lock: the earlier IsPending check does not hold
            // the name.
            if (!Pending().insert(finalPath).second) {
                // Another file of this library took the name in the meantime.
                close(fd);
                unlink(name.c_str());
                SetError(finalPath, EEXIST);
                return false;
            }
            m_fd = fd;
            m_temporary = name;
            m_pending = true;
            return true;
        }
        // A missing, read-only or full folder ends the loop at once; only a taken temporary name
        // is retried.
        if (errno != EEXIST) {
            SetError(finalPath, errno);
            return false;
        }
    }
    SetError(finalPath, EEXIST);
    return false;
}

bool CNewFile::Write(const void* data, size_t size) {
    if (m_fd < 0 || Failed())
        return false;
    const auto* p = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is retried.
    while (size) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A short write without an error code is a full disk.
            SetError(m_final, n < 0 ? errno : ENOSPC);
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CNewFile::Commit() {
    if (m_fd < 0) {
        if (m_error.empty())
            m_error = m_final + ": the file is not open";
        Discard();
        return false;
    }
    // Syncing before the close and rename means the final name never shows a file whose data is
    // not yet on the disk.
    if (!Failed() && fsync(m_fd) != 0)
        SetError(m_final, errno);
    const int fd = m_fd;
    // Cleared before close, so a Discard after a failure does not close the descriptor a second
    // time.
    m_fd = -1;
    if (close(fd) != 0)
        SetError(m_final, errno);
    if (!Failed() && !RenameNoReplace(m_temporary, m_final))
        SetError(m_final, errno);
    if (Failed()) {
        Discard();
        return false;
    }
    // Cleared before Release, so a later Discard does not unlink a name that now belongs to no
    // temporary file.
    m_temporary.clear();
    Release();
    return true;
}

bool CNewFile::CommitPartial() {
    // A failed or unopened file goes straight to Commit, which records why and discards it.
    if (m_fd < 0 || Failed())
        return Commit();
    // The partial name is taken while the file is renamed, as the final one was.
    const std::string partial = PartialPath(m_final);
    const size_t extension = partial.rfind(kPartialMark) + std::strlen(kPartialMark);
    const std::string path =
        FreeName(partial.substr(0, extension), partial.substr(extension), PATH_MAX, 100000);
    if (path.empty()) {
        SetError(partial, ENAMETOOLONG);
        return Commit();
    }
    {
        std::lock_guard<std::mutex> guard(PendingLock());
        // The reservation moves to the new name; the Release at the end of Commit frees it, as
        // m_final now holds it.
        Pending().erase(m_final);
        Pending().insert(path);
    }
    m_final = path;
    return Commit();
}

std::string CNewFile::PartialPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A dot counts only inside the file name and not as its first character: "a/.cfg" gives
    // "a/.cfg-partial", "a.b/name" gives "a.b/name-partial".
    const size_t at = dot != std::string::npos && dot > nameStart ? dot : path.size();
    return path.substr(0, at) + kPartialMark + path.substr(at);
}

void CNewFile::Release() {
    if (!m_pending)
        return;
    std::lock_guard<std::mutex> guard(PendingLock());
    Pending().erase(m_final);
    m_pending = false;
}

void CNewFile::Discard() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    Release();
}

bool CNewFile::RenameNoReplace(const std::string& from, const std::string& to) {
    // EINVAL or ENOSYS means the kernel or file system lacks the no-replace flag; any other
    // failure is final.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link fails on a taken name too.
    if (link(from.c_str(), to.c_str()) == 0) {
        // The link already put the file under its final name; the temporary name is only dropped.
        unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS))
        return false;
    // Nor links (FAT cards): look, then rename.
    if (NameTaken(to)) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

std::string CNewFile::FreeName(const std::string& stem, const std::string& extension,
                               size_t maxBytes, int maxSuffix) {
    for (int n = 0; n <= maxSuffix; ++n) {
        std::string path = stem;
        if (n > 0)
            path += "_" + std::to_string(n);
        path += extension;
        // Later suffixes are only longer, so one name too long ends the search.
        if (path.size() >= maxBytes)
            return std::string();
        if (!NameTaken(path))
            return path;
    }
    return std::string();
}
