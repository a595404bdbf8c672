#pragma once
// Runs part of a test in a forked child: to run it as an unprivileged user, or under
// limits and a working folder that must not touch the test process. The child reports a
// text back through a pipe and its exit code.

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <stdexcept>
#include <string>

namespace tolvek::test {

struct ChildOutcome {
    int exitCode = -1;   // -1 when the child did not exit normally
    std::string report;  // what the child put in its report
};

inline constexpr int kChildThrew = 120;
inline constexpr int kChildCouldNotDropPrivileges = 121;

// `body(report)` runs in the child and returns its exit code.
template <typename Body>
ChildOutcome runInChild(Body body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        int code = kChildThrew;
        try {
            code = body(report);
        } catch (const std::exception& e) {
            report = std::string("unexpected exception: ") + e.what();
        } catch (...) {
            report = "unexpected exception";
        }
        const char* at = report.data();
        std::size_t left = report.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], at, left);
            if (n <= 0) {
                break;
            }
            at += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    ChildOutcome outcome;
    char block[512];
    ssize_t got = 0;
    while ((got = ::read(fds[0], block, sizeof block)) > 0) {
        outcome.report.append(block, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    }
    return outcome;
}

// In a child: as root, become nobody (65534) with no supplementary groups; a process that
// is not root already runs unprivileged. Exits with kChildCouldNotDropPrivileges on failure,
// so the test fails instead of running privileged.
inline void becomeUnprivileged() {
    if (::geteuid() != 0) {
        return;
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 ||
        ::geteuid() == 0) {
        ::_exit(kChildCouldNotDropPrivileges);
    }
}

}  // namespace tolvek::test
