/*
 * Makes one temporary folder per process when a path is first wanted, hands out paths inside it,
 * and remembers each name handed out. Writes go through those paths, piece by piece at chosen
 * offsets. Remove deletes only remembered names, and the destructor unlinks them all before
 * removing the folder.
 */
#include "FuzzScratch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

FuzzScratch& FuzzScratch::Instance() {
    static FuzzScratch scratch;
    return scratch;
}

FuzzScratch::~FuzzScratch() {
    // An empty folder means EnsureFolder never succeeded, so there is nothing to remove.
    if (m_folder.empty())
        return;
    for (const std::string& name : m_names)
        unlink((m_folder + name).c_str());
    // rmdir fails on a folder that still holds other files, so such a folder stays.
    rmdir(m_folder.c_str());
}

bool FuzzScratch::EnsureFolder() {
    if (!m_folder.empty())
        return true;
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp needs the pattern in a writable buffer.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvane-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return false;
    m_folder = std::string(buffer.data()) + "/";
    return true;
}

std::string FuzzScratch::Path(const std::string& name) {
    // A slash could reach outside the folder, so such names and empty ones get an empty path.
    if (name.empty() || name.find('/') != std::string::npos || !EnsureFolder())
        return {};
    m_names.insert(name);
    return m_folder + name;
}

std::string FuzzScratch::Write(const std::string& name, const uint8_t* data, size_t size) {
    return WritePieces(name, {{0, data, size}});
}

std::string FuzzScratch::WritePieces(const std::string& name, const std::vector<Piece>& pieces) {
    std::string path = Path(name);
    if (path.empty())
        return {};
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    bool ok = true;
    for (const Piece& piece : pieces) {
        size_t done = 0;
        while (ok && done < piece.size) {
            // A short write carries on from where it stopped; a zero or error result clears ok,
            // which also skips every later piece.
            ssize_t n = pwrite(fd, piece.data + done, piece.size - done,
                               static_cast<off_t>(piece.offset + static_cast<int64_t>(done)));
            if (n <= 0)
                ok = false;
            else
                done += static_cast<size_t>(n);
        }
    }
    close(fd);
    return ok ? path : std::string();
}

void FuzzScratch::Remove(const std::string& name) {
    if (!m_folder.empty() && m_names.count(name))
        unlink((m_folder + name).c_str());
}
