#pragma once

// Tests that need a folder to refuse a write may run as root, which passes over permission
// bits. These drop that right for a while, so a read-only folder refuses the test as it
// refuses an operator.

#include <functional>

namespace testsupport {

// While it lives, the calling thread (and every thread it starts meanwhile) cannot pass over
// file permissions; the right comes back when it ends. Capabilities belong to one thread, so
// threads started before keep theirs.
class NoPermissionOverride {
public:
    NoPermissionOverride();
    ~NoPermissionOverride();
    NoPermissionOverride(const NoPermissionOverride&) = delete;
    NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

private:
    unsigned m_dropped = 0;  // the rights this object took away
};

// Runs `work` on a thread of its own that cannot pass over file permissions.
void WithoutPermissionOverride(const std::function<void()>& work);

}  // namespace testsupport
