/*
 * Polls a non-blocking flock against a steady-clock deadline, so that a change of the system time
 * can neither stretch nor cut the wait.
 */
#include "platform/posix/exclusive_lock_posix.h"

#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tolvek {

int lockExclusiveWithin(int fd, const LockWait& wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait.budget;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return 0;
        }
        const int lockError = errno;
        if (lockError == EINTR) {
            continue;
        }
        // The deadline counts only after a refusal, so even a zero budget gets one try.
        if (lockError != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            return lockError;
        }
        std::this_thread::sleep_for(wait.pause);
    }
}

}  // namespace tolvek
