/*
 * Takes the rights to pass over file permission bits and ownership out of one thread's effective
 * capabilities for a scope, and gives back only those it took. WithoutPermissionOverride runs work
 * on a new thread so that only that thread loses them.
 */
#include "PermissionOverride.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace testsupport {

namespace {

constexpr unsigned kOverrides =
    1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER;

// Takes `drop` out of the calling thread's effective rights, or gives `add` back; the rights
// it took away.
unsigned ChangeEffective(unsigned drop, unsigned add) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return 0;
    const unsigned had = data[0].effective & drop;
    // Only rights still in the permitted set come back. A failed capget or capset returns 0, so
    // the destructor then restores nothing.
    data[0].effective = (data[0].effective & ~drop) | (add & data[0].permitted);
    return syscall(SYS_capset, &header, data) == 0 ? had : 0;
}

}  // namespace

NoPermissionOverride::NoPermissionOverride() : m_dropped(ChangeEffective(kOverrides, 0)) {}

NoPermissionOverride::~NoPermissionOverride() {
    if (m_dropped != 0)
        ChangeEffective(0, m_dropped);
}

void WithoutPermissionOverride(const std::function<void()>& work) {
    // join keeps `work`'s captured references alive until it is done.
    std::thread t([&] {
        NoPermissionOverride drop;
        work();
    });
    t.join();
}

}  // namespace testsupport
