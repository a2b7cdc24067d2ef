#include "SmallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace testsupport {

namespace {

// Writes `fd` full: whole pages while they fit, then byte by byte until not one more does.
// The bytes written.
off_t Fill(int fd) {
    const std::vector<char> block(4096, 'f');
    off_t written = 0;
    for (size_t size : {block.size(), size_t(1)}) {
        while (write(fd, block.data(), size) == static_cast<ssize_t>(size))
            written += static_cast<off_t>(size);
    }
    return written;
}

}  // namespace

SmallDisk::SmallDisk(const std::string& folder, Options options) : m_folder(folder) {
    mkdir(m_folder.c_str(), 0755);
    const std::string data = "size=" + std::to_string(options.size) + ",mode=0755";
    if (mount("korvane-small", m_folder.c_str(), "tmpfs", 0, data.c_str()) != 0)
        return;
    m_mounted = true;
    if (mkdir(Target().c_str(), 0777) != 0)
        return;
    if (options.readOnly) {
        m_ready = mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        return;
    }
    const std::string filler = m_folder + "/filler";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const off_t written = Fill(fd);
    // The room asked for is given back from the end of the filler.
    m_ready = options.room == 0 || ftruncate(fd, written - static_cast<off_t>(options.room)) == 0;
    close(fd);
}

SmallDisk::~SmallDisk() {
    if (m_mounted)
        umount2(m_folder.c_str(), MNT_DETACH);
}

}  // namespace testsupport
