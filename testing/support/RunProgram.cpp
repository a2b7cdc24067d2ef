/*
 * Runs a program through posix_spawnp with its standard output and error on two pipes. Both pipes
 * are read with poll until each ends, then the child is reaped. ProgramAvailable searches PATH,
 * and ExportedNames splits nm's output.
 */
#include "RunProgram.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace testsupport {

namespace {

// Whatever ends are still open close at scope exit, so early returns leak no descriptor. An end
// closed by hand is set to -1 so it is not closed twice.
struct Pipe {
    int fd[2] = {-1, -1};
    ~Pipe() {
        for (int f : fd) {
            if (f >= 0)
                close(f);
        }
    }
};

}  // namespace

bool RunProgram(const std::vector<std::string>& argv, ProgramResult* result) {
    *result = ProgramResult();
    if (argv.empty())
        return false;
    Pipe out, err;
    if (pipe(out.fd) != 0 || pipe(err.fd) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    // The child drops its copies of the read ends.
    posix_spawn_file_actions_addclose(&actions, out.fd[0]);
    posix_spawn_file_actions_addclose(&actions, err.fd[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must close, or the reads would never see end of file while this
    // process still holds a writer.
    close(out.fd[1]);
    out.fd[1] = -1;
    close(err.fd[1]);
    err.fd[1] = -1;
    if (rc != 0)
        return false;

    // Both pipes are drained together, because reading one to its end could block while the child
    // waits on the other, full one.
    pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
    std::string* sinks[2] = {&result->out, &result->err};
    int open = 2;
    char buf[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return false;
    result->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool ProgramAvailable(const std::string& name) {
    const char* path = std::getenv("PATH");
    // PATH "/a:/b" tries "/a/name" and then "/b/name". The check start <= size lets a trailing ':'
    // give one last, empty entry.
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool ExportedNames(const std::string& library, std::vector<std::string>* names,
                   std::string* error) {
    names->clear();
    ProgramResult run;
    if (!RunProgram({"nm", "-D", "--defined-only", library}, &run) || run.exitCode != 0) {
        *error = "nm failed: " + run.err;
        return false;
    }
    size_t start = 0;
    while (start < run.out.size()) {
        size_t end = run.out.find('\n', start);
        if (end == std::string::npos)
            end = run.out.size();
        const std::string line = run.out.substr(start, end - start);
        start = end + 1;
        // A line "0000000000001120 T foo" gives "foo". Blank lines and lines ending in a space are
        // skipped.
        const size_t space = line.rfind(' ');
        if (space != std::string::npos && space + 1 < line.size())
            names->push_back(line.substr(space + 1));
    }
    return true;
}

}  // namespace testsupport
