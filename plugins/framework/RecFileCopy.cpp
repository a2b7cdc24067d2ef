/*
 * Copies a recording by streaming it through a 1 MiB buffer into a temporary file in the
 * destination's folder, then moving that file onto the destination name. Every failure logs
 * through Fail and returns 1. Once the temporary exists, any failure unlinks it. The source's
 * access and modification times go onto the copy before it is flushed and closed.
 */
#include "RecFileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "LogWriter.h"
#include "PathUtil.h"
#include "ReadOnlyFile.h"

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        // A write interrupted by a signal is retried. A zero return counts as failure, since
        // retrying it could loop without end.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int Fail(const char* what, const char* source, const char* destination) {
    CLogWriter::GetInstance()->Write(2, "copy %s to %s failed: %s", source ? source : "",
                                     destination ? destination : "", what);
    return 1;
}

}  // namespace

int CopyRecordingFile(const char* source, const char* destination, int failIfExists) {
    if (!source || !destination || !*source || !*destination)
        return 1;
    ReadOnlyFile in;
    if (!in.Open(source))
        return Fail("source not readable", source, destination);
    struct stat srcStat {};
    if (fstat(in.Descriptor(), &srcStat) != 0 || !S_ISREG(srcStat.st_mode))
        return Fail("source is no regular file", source, destination);
    struct stat dstStat {};
    // Comparing device and inode catches the same file under another name or through a link, which
    // comparing the path strings would miss.
    if (stat(destination, &dstStat) == 0) {
        if (dstStat.st_dev == srcStat.st_dev && dstStat.st_ino == srcStat.st_ino)
            return Fail("source and destination are the same file", source, destination);
        if (failIfExists)
            return Fail("destination exists", source, destination);
    }

    // The copy is a new file: it gets the ordinary permissions of one (0666 less the umask),
    // as every other file the program writes, not the source's.
    const std::string folder = PathFolder(destination);
    std::string temporary;
    // The temporary sits in the destination's folder so the final rename stays within one file
    // system. An empty folder means the current directory.
    const int out = CreateTemporaryFile(folder.empty() ? std::string("./") : folder,
                                        ".korvane-copy-", &temporary);
    if (out < 0)
        return Fail("cannot create the destination", source, destination);

    bool ok = true;
    std::vector<uint8_t> buffer(1 << 20);
    int64_t offset = 0;
    for (;;) {
        int64_t n = in.ReadAt(offset, buffer.data(), buffer.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
        offset += n;
    }
    if (ok) {
        struct timespec times[2] = {srcStat.st_atim, srcStat.st_mtim};
        futimens(out, times);
        // fsync runs before the rename so the data reaches the disk before the name points at it.
        ok = fsync(out) == 0;
    }
    ok = close(out) == 0 && ok;
    bool placed = false;
    if (ok && failIfExists) {
        // link() refuses an existing name, which keeps fail-if-exists race-free; FAT and
        // exFAT cards have no links, so those fall back to a check and a rename.
        if (link(temporary.c_str(), destination) == 0) {
            unlink(temporary.c_str());
            placed = true;
        } else if (errno == EEXIST || access(destination, F_OK) == 0) {
            ok = false;
        }
    }
    if (ok && !placed)
        ok = rename(temporary.c_str(), destination) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return Fail("write failed", source, destination);
    }
    return 0;
}
