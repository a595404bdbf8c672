#include "scale-sim/send_loop.h"

#include <errno.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace tolvek::sim {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

std::int64_t nowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

// Waits until `deadlineNs` (monotonic); false when a stop signal came first.
bool waitUntil(std::int64_t deadlineNs) {
    const sigset_t set = stopSignals();
    while (true) {
        const std::int64_t remaining = deadlineNs - nowNs();
        if (remaining <= 0) {
            return true;
        }
        const timespec timeout{static_cast<time_t>(remaining / kNsPerSecond),
                               static_cast<long>(remaining % kNsPerSecond)};
        const int signal = ::sigtimedwait(&set, nullptr, &timeout);
        if (signal > 0) {
            return false;
        }
        if (errno != EAGAIN && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "sigtimedwait");
        }
    }
}

}  // namespace

void blockStopSignals() {
    const sigset_t set = stopSignals();
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
        throw std::system_error(error, std::generic_category(), "pthread_sigmask");
    }
}

void sendFrames(const ScaleLine& line, const FramePlan& plan, const SendPace& pace,
                std::ostream* sendLog) {
    const std::int64_t start = nowNs();
    const std::int64_t end =
        pace.durationSeconds ? start + std::llround(*pace.durationSeconds * 1e9) : INT64_MAX;
    std::uint64_t bytesCarried = 0;
    bool heard = false;
    for (std::uint64_t index = 0;; ++index) {
        const std::int64_t due = pace.framesPerSecond
                                     ? rateDeadlineNs(index, *pace.framesPerSecond)
                                     : lineDeadlineNs(bytesCarried, pace.bytesPerSecond);
        if (start + due >= end || !waitUntil(start + due)) {
            break;
        }
        const std::string bytes =
            frameBytes(plan, static_cast<std::size_t>(index), static_cast<double>(due) / 1e9);
        if (line.hasListener()) {
            heard = true;
            line.send(bytes);
            if (sendLog != nullptr) {
                std::string shown = bytes;
                std::erase_if(shown, [](char c) { return c == '\r' || c == '\n'; });
                *sendLog << nowNs() << ' ' << shown << '\n';
            }
        } else if (heard || index == 0) {
            // The last reader has gone: what it left unread must not greet the next one.
            heard = false;
            line.discardUnread();
        }
        // An empty frame still takes a byte's time, so the loop never spins.
        bytesCarried += std::max<std::size_t>(bytes.size(), 1);
    }
    // Let the duration run out in full, unless a stop signal ends it first.
    if (pace.durationSeconds) {
        waitUntil(end);
    }
}

void waitForStop(std::optional<double> durationSeconds) {
    waitUntil(durationSeconds ? nowNs() + std::llround(*durationSeconds * 1e9) : INT64_MAX);
}

}  // namespace tolvek::sim
