#include "platform/posix/termination_signals_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/failure.h"

namespace tolvek {
namespace {

std::atomic<int> gWriteFd{-1};
struct sigaction gPreviousTerm {};
struct sigaction gPreviousInt {};

void onSignal(int) {
    const int savedErrno = errno;
    const int fd = gWriteFd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

[[noreturn]] void fail(const char* call, int error) {
    throw Failure("EOSError", std::string(call) + " failed: " + std::strerror(error) + " (" +
                                  std::to_string(error) + ")");
}

}  // namespace

TerminationSignals::TerminationSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        fail("pipe2", errno);
    }
    readFd_ = UniqueFd(fds[0]);
    writeFd_ = UniqueFd(fds[1]);
    gWriteFd.store(writeFd_.get());

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    int failedError = 0;
    const char* failedCall = nullptr;
    if (::sigaction(SIGTERM, &action, &gPreviousTerm) != 0) {
        failedError = errno;
        failedCall = "sigaction(SIGTERM)";
    } else if (::sigaction(SIGINT, &action, &gPreviousInt) != 0) {
        failedError = errno;
        failedCall = "sigaction(SIGINT)";
        ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
    }
    if (failedCall != nullptr) {
        gWriteFd.store(-1);
        fail(failedCall, failedError);
    }
}

TerminationSignals::~TerminationSignals() {
    ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
    ::sigaction(SIGINT, &gPreviousInt, nullptr);
    gWriteFd.store(-1);
}

void TerminationSignals::drain() const {
    char buffer[64];
    while (::read(readFd_.get(), buffer, sizeof buffer) > 0) {
    }
}

}  // namespace tolvek
