#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "ProcessWatch.h"

namespace {

void* WaitForever(void*) {
    for (;;)
        pause();
    return nullptr;
}

// The state letter /proc gives for `pid`, 0 when it is gone.
char StateOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const int name = text.lastIndexOf(')');
    return name >= 0 && text.size() >= name + 3 ? text[name + 2] : 0;
}

int TasksOf(pid_t pid) {
    return int(QDir(QStringLiteral("/proc/%1/task").arg(pid))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// A killed process's first thread can be a zombie while its other threads still hold its
// files and sockets: such a process has not ended. A first thread that ends on its own while
// another goes on shows the same state, and stands for it here.
TEST(ProcessWatch, AZombieFirstThreadWithOthersLeftHasNotEnded) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pthread_t other;
        if (pthread_create(&other, nullptr, WaitForever, nullptr) != 0)
            _exit(3);
        // The first thread ends alone (no unwinding through the test).
        syscall(SYS_exit, 0);
    }
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return StateOf(child) == 'Z' && TasksOf(child) == 2; }, 30000))
        << "the child's first thread did not end while its other thread went on";
    EXPECT_FALSE(testsupport::ProcessEnded(child));

    ::kill(child, SIGKILL);
    // Not yet collected: a zombie with no other thread has ended.
    EXPECT_TRUE(testsupport::WaitFor([&] { return testsupport::ProcessEnded(child); }, 30000));
    EXPECT_EQ(StateOf(child), 'Z');
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(testsupport::ProcessEnded(child));
}

TEST(ProcessWatch, ARunningProcessHasNotEnded) {
    EXPECT_FALSE(testsupport::ProcessEnded(::getpid()));
}

}  // namespace
