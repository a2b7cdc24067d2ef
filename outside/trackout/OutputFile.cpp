#include "OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "LogWriter.h"

namespace {
// Names tried before giving up: a folder holding this many exports of one recording is not
// a folder anyone means to fill further.
constexpr int kMaxSuffix = 100000;
}  // namespace

COutputFile::~COutputFile() {
    Close();
}

bool COutputFile::Create(const std::string& stem, const std::string& extension, size_t pathSize) {
    Close();
    m_failed = false;
    for (int n = 0; n <= kMaxSuffix; ++n) {
        std::string path = stem;
        if (n > 0)
            path += "_" + std::to_string(n);
        path += extension;
        if (path.size() >= pathSize) {
            KLOG(2, "GPS export: no output name of %s fits in %d bytes", stem.c_str(),
                 static_cast<int>(pathSize));
            return false;
        }
        const int fd =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_path = path;
            m_buffer.reserve(kBufferBytes);
            return true;
        }
        if (errno != EEXIST) {
            KLOG(2, "GPS export: cannot create %s (errno %d)", path.c_str(), errno);
            return false;
        }
    }
    return false;
}

void COutputFile::Write(std::string_view text) {
    if (m_fd < 0 || m_failed)
        return;
    m_buffer.append(text);
    if (m_buffer.size() >= kBufferBytes)
        Flush();
}

void COutputFile::Flush() {
    size_t done = 0;
    while (!m_failed && done < m_buffer.size()) {
        const ssize_t n = write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            KLOG(2, "GPS export: writing %s failed (errno %d)", m_path.c_str(), errno);
            m_failed = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    m_buffer.clear();
}

bool COutputFile::Close() {
    if (m_fd < 0)
        return !m_failed;
    Flush();
    if (close(m_fd) != 0 && !m_failed) {
        KLOG(2, "GPS export: closing %s failed (errno %d)", m_path.c_str(), errno);
        m_failed = true;
    }
    m_fd = -1;
    return !m_failed;
}

void COutputFile::Remove() {
    if (m_fd < 0)
        return;
    m_buffer.clear();
    close(m_fd);
    m_fd = -1;
    unlink(m_path.c_str());
}
