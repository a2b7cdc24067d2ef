#include "FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "DirList.h"
#include "PathUtil.h"

bool FileExists(const std::string& path) {
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

// Only folders and regular files get an attribute bit, so a device or FIFO exists for a zero mask
// but matches no nonzero mask. stat follows links, which makes a link to a folder count as a
// folder.
bool PathExists(const std::string& path, uint32_t attributeMask) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return false;
    if (attributeMask == 0)
        return true;
    uint32_t attrs = S_ISDIR(st.st_mode) ? kAttrFolder : (S_ISREG(st.st_mode) ? kAttrFile : 0);
    return (attrs & attributeMask) != 0;
}

bool FolderExists(const std::string& path) {
    return PathExists(path, kAttrFolder);
}

// Trailing separators are stripped, except for a lone "/", and parents are made first by recursing
// on the text before the last '/'. Example: for "a/b/c" with only "a" present, the call recurses
// to "a/b", then to "a", which exists, then makes "a/b" and finally "a/b/c".
bool CreateFolderPath(const std::string& pathIn) {
    std::string path = NormalizeSeparators(pathIn);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return false;
    if (FolderExists(path))
        return true;
    auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        if (!CreateFolderPath(path.substr(0, slash)))
            return false;
    }
    // EEXIST is tolerated because the folder may appear in between; the FolderExists check that
    // follows still rejects a file of that name.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    return FolderExists(path);
}

bool DeleteFolderTree(const std::string& folder) {
    std::vector<DirEntry> entries;
    if (!ListDirectory(folder, "*", &entries))
        return false;
    bool ok = true;
    for (const auto& e : entries) {
        std::string path = PathJoin(folder, e.name);
        // Links to folders are unlinked rather than descended into. ok is combined after each
        // call, so a failure does not stop the remaining entries from being tried.
        if (e.isFolder && !e.isLink)
            ok = DeleteFolderTree(path) && ok;
        else
            ok = (unlink(path.c_str()) == 0) && ok;
    }
    return rmdir(NormalizeSeparators(folder).c_str()) == 0 && ok;
}

static bool CopyOneFile(const std::string& to, const std::string& from) {
    std::vector<uint8_t> data;
    if (!ReadWholeFile(from, &data))
        return false;
    return WriteWholeFile(to, data.data(), data.size());
}

bool CopyFolderTree(const std::string& destination, const std::string& source) {
    std::vector<DirEntry> entries;
    if (!ListDirectory(source, "*", &entries))
        return false;
    // A failed CreateFolderPath does not stop the loop: every copy is still attempted and only the
    // result records the failure.
    bool ok = CreateFolderPath(destination);
    for (const auto& e : entries) {
        if (e.isLink)
            continue;  // a link could lead anywhere, even into the copy itself
        std::string from = PathJoin(source, e.name), to = PathJoin(destination, e.name);
        if (e.isFolder)
            ok = CopyFolderTree(to, from) && ok;
        else
            ok = CopyOneFile(to, from) && ok;
    }
    return ok;
}

bool CreateEmptyFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool CreateSizedFile(const std::string& path, int64_t size) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // O_TRUNC has already applied, so a negative size leaves an empty file behind and returns
    // false.
    bool ok = size >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
    close(fd);
    return ok;
}

int64_t GetFileSizeByName(const std::string& path) {
    struct stat st {};
    // Folders, devices and missing paths all give 0, the same as an empty file.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<int64_t>(st.st_size);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data) {
    // Not blocking: a FIFO or device in place of a file is refused, not waited on.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    // Blocking mode is restored once the descriptor is known to be a regular file.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    data->clear();
    // st_size is only a reservation hint; the loop reads to end of file, so a file that changes
    // size meanwhile is read as it stands.
    data->reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            // True only at end of file (n == 0); a read error gives false with *data partly
            // filled.
            return n == 0;
        }
        data->insert(data->end(), buf, buf + n);
    }
}

// Writes all `size` bytes to `fd`; false when the file takes fewer.
static bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    // mkstemp replaces the six X's with a unique suffix and opens the file exclusively; it needs a
    // writable buffer, hence the copy into name.
    std::string tmp = path + ".tmp-XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, data, size);
    // Ordinary permissions for a new file, the existing ones for a replaced file.
    struct stat st {};
    mode_t mode = 0666;
    // An existing target's permission bits are carried over. For a new file, umask is read by
    // setting it and putting it back, and 0666 less that mask is applied.
    if (stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    fchmod(fd, mode);
    // fsync comes before the rename so the data is on disk before the name points at it; any
    // failure unlinks the temporary and leaves the target as it was.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && rename(name.data(), path.c_str()) == 0)
        return true;
    unlink(name.data());
    return false;
}

int CreateTemporaryFile(const std::string& folder, const char* prefix, std::string* path) {
    // The counter is shared by every call and thread, so calls in one process try different names.
    // O_EXCL turns a clash with an existing file into EEXIST, which moves on to the next number;
    // after 100 clashes errno is set to EEXIST.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name =
            folder + prefix + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (path)
                *path = std::move(name);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

FileReplace ReplaceRegularFile(const std::string& path, const void* data, size_t size) {
    if (path.empty() || (!data && size > 0))
        return FileReplace::kOpenFailed;
    // Anything but a regular file at the path is left alone, and so is a file that may not
    // be written, as an in-place write would have found it.
    struct stat target {};
    const bool exists = stat(path.c_str(), &target) == 0;
    if (exists && (!S_ISREG(target.st_mode) || access(path.c_str(), W_OK) != 0))
        return FileReplace::kOpenFailed;
    // The temporary file is made with the ordinary permissions (the process's umask applies)
    // under a short name in the same folder, so that the rename cannot cross file systems.
    std::string tmp;
    // For a bare name, rfind gives npos, and npos + 1 wraps to 0, so the folder is empty and the
    // temporary lands in the current directory.
    const int fd = CreateTemporaryFile(path.substr(0, path.rfind('/') + 1), ".tmp-", &tmp);
    if (fd < 0)
        return FileReplace::kOpenFailed;
    bool ok = WriteAll(fd, data, size);
    // A new file keeps the umask-derived mode from CreateTemporaryFile; only a replaced file
    // copies its old bits.
    if (exists)
        fchmod(fd, target.st_mode & 07777);
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0)
        return FileReplace::kWritten;
    unlink(tmp.c_str());
    return FileReplace::kWriteFailed;
}

static void ToDosStamp(int64_t mtime, uint16_t* date, uint16_t* time) {
    SYSTEMTIME st{};
    Time64ToSystemTime(&st, mtime);
    // DOS dates count years from 1980 in seven bits, years before that become 0, and seconds are
    // stored halved. Example: 2024-03-05 14:30:41 gives date (44<<9)|(3<<5)|5 = 22629 and time
    // (14<<11)|(30<<5)|20 = 29652.
    int year = st.wYear < 1980 ? 0 : st.wYear - 1980;
    *date = static_cast<uint16_t>((year << 9) | (st.wMonth << 5) | st.wDay);
    *time = static_cast<uint16_t>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
}

bool GetFileLocalTime(const std::string& path, SYSTEMTIME* out) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    return Time64ToSystemTime(out, static_cast<int64_t>(st.st_mtime));
}

int ListFilesOldestFirst(const std::string& folder, std::vector<FileEntry>* entries,
                         int64_t* totalSize) {
    *totalSize = 0;
    std::vector<DirEntry> listed;
    if (!ListDirectory(folder, "*", &listed))
        return -1;
    int added = 0;
    for (const auto& e : listed) {
        // Links to folders count as folders and are skipped; links to files are listed with their
        // target's size.
        if (e.isFolder)
            continue;
        FileEntry f;
        f.path = PathJoin(folder, e.name);
        f.size = e.size;
        f.mtime = e.mtime;
        ToDosStamp(e.mtime, &f.dosDate, &f.dosTime);
        // upper_bound puts each file after every entry with the same mtime. The vector therefore
        // stays sorted by mtime, provided it was sorted on entry, and equal stamps keep listing
        // (name) order.
        auto later = std::upper_bound(
            entries->begin(), entries->end(), f,
            [](const FileEntry& a, const FileEntry& b) { return a.mtime < b.mtime; });
        entries->insert(later, f);
        *totalSize += f.size;
        ++added;
    }
    return added;
}
