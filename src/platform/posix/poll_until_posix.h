#pragma once
// Waits with poll until `fd` is ready for `events` or `deadline` has passed, going on after a
// signal: above 0 when ready, 0 once the deadline has passed, -1 with errno for poll's own
// failure.

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace tolvek {

inline int pollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd watch{fd, events, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (ready >= 0 || errno != EINTR) {
            return ready;
        }
    }
}

}  // namespace tolvek
