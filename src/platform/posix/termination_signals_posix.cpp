/*
 * Routes the ending signals into a pipe whose read end an event loop can watch. The constructor
 * publishes the write end in a global, then installs the dispositions from one table; the handler
 * writes a byte there and drain empties the pipe. A constructor that fails partway puts back the
 * dispositions it had already changed.
 */
#include "platform/posix/termination_signals_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "base/failure.h"

namespace tolvek {
namespace {

// Each signal set up, its disposition and the call named when setting it fails.
struct Disposition {
    int number;
    bool ends;  // true: the handler below; false: ignored
    const char* call;
};

constexpr Disposition kDispositions[] = {
    {SIGTERM, true, "sigaction(SIGTERM)"},
    {SIGINT, true, "sigaction(SIGINT)"},
    {SIGHUP, true, "sigaction(SIGHUP)"},
    {SIGPIPE, false, "sigaction(SIGPIPE)"},
};
constexpr std::size_t kCount = sizeof kDispositions / sizeof kDispositions[0];

// The handler receives only the signal number, so the descriptor reaches it through this global;
// at -1 it writes nothing.
std::atomic<int> gWriteFd{-1};
struct sigaction gPrevious[kCount] {};

void onSignal(int) {
    // The write may change errno under the interrupted code, which could be about to read it.
    const int savedErrno = errno;
    const int fd = gWriteFd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

// Puts back the dispositions of the first `count` signals.
void restore(std::size_t count) {
    for (std::size_t i = count; i > 0; --i) {
        ::sigaction(kDispositions[i - 1].number, &gPrevious[i - 1], nullptr);
    }
}

[[noreturn]] void fail(const char* call, int error) {
    throw Failure(
        "EOSError",
        std::string(call) + " failed: " + std::strerror(error) + " (" + std::to_string(error) + ")",
        call);
}

}  // namespace

void ignoreBrokenPipes() {
    ::signal(SIGPIPE, SIG_IGN);
}

TerminationSignals::TerminationSignals() {
    int fds[2];
    // Non-blocking, so that a full pipe cannot stall the handler and drain stops once the pipe is
    // empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        fail("pipe2", errno);
    }
    readFd_ = UniqueFd(fds[0]);
    writeFd_ = UniqueFd(fds[1]);
    gWriteFd.store(writeFd_.get());

    for (std::size_t i = 0; i < kCount; ++i) {
        struct sigaction action {};
        action.sa_handler = kDispositions[i].ends ? onSignal : SIG_IGN;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(kDispositions[i].number, &action, &gPrevious[i]) != 0) {
            // Kept because restore makes calls that can overwrite errno. If SIGHUP fails, i is 2,
            // and SIGINT, then SIGTERM, are put back.
            const int error = errno;
            restore(i);
            gWriteFd.store(-1);
            fail(kDispositions[i].call, error);
        }
    }
}

TerminationSignals::~TerminationSignals() {
    // Runs before the members are destroyed, so a later signal finds -1 rather than their
    // descriptor.
    gWriteFd.store(-1);
}

void TerminationSignals::drain() const {
    char buffer[64];
    while (::read(readFd_.get(), buffer, sizeof buffer) > 0) {
    }
}

}  // namespace tolvek
