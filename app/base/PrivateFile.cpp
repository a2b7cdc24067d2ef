/*
 * Creates the file exclusively with mode 0600, or narrows an existing regular file's mode to 0600.
 */
#include "PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

bool PrepareOwnerOnlyFile(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    struct stat st {};
    // Only an existing regular file itself passes; a symlink or directory at the path fails.
    if (errno != EEXIST || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & 0777) == 0600 || chmod(path.c_str(), 0600) == 0;
}
