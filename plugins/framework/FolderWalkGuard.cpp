/*
 * Enter refuses at kMaxDepth, on anything that is not a directory, and on a device and inode pair
 * seen before. Leave does not forget visited folders.
 */
#include "FolderWalkGuard.h"

#include <sys/stat.h>

bool FolderWalkGuard::Enter(const std::string& folder) {
    if (m_depth >= kMaxDepth)
        return false;
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (!m_visited.insert({st.st_dev, st.st_ino}).second)
        return false;
    ++m_depth;
    return true;
}
