/*
 * Wraps one read-only descriptor for a regular file. Open refuses anything else, and reads use
 * pread at explicit offsets, so the descriptor's own position is never used. Close runs from the
 * destructor, from Open and from move-assignment, so an earlier descriptor never outlives its
 * replacement.
 */
#include "ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

// The source is left with -1, so its destructor closes nothing.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    // Opened without blocking so that a FIFO or device named like a recording is refused
    // instead of hanging the reader; reads from a regular file never block anyway.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Blocking mode is restored once the file is known to be regular.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_path = path;
    return true;
}

void ReadOnlyFile::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int64_t ReadOnlyFile::Size() const {
    struct stat st {};
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_size);
}

int64_t ReadOnlyFile::ReadAt(int64_t offset, void* buffer, size_t size) const {
    if (m_fd < 0 || offset < 0)
        return -1;
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < size) {
        ssize_t n = ::pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes already read are reported rather than lost; -1 comes only when the error came
            // first.
            return done ? static_cast<int64_t>(done) : -1;
        }
        // End of file gives a short count, e.g. 100 bytes asked at 50 bytes before the end gives
        // 50.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool ReadOnlyFile::ReadExactAt(int64_t offset, void* buffer, size_t size) const {
    return ReadAt(offset, buffer, size) == static_cast<int64_t>(size);
}
