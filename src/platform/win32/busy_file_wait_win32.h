#pragma once
// How long a save or a read waits out another program that holds a file for a moment
// (sharing violation, lock violation, a replacement refused while the file is open).
//
// whileHeld(wait, held, attempt): runs `attempt` (it returns 0 or the error it met) again every
// `wait.pause` while `held` counts its error as another program holding the file, until
// `wait.budget` has passed since the first try; returns the last outcome. The pause timer is
// made only when a first try was refused.

#include <chrono>
#include <optional>

#include "platform/win32/pause_timer_win32.h"
#include "platform/win32/windows_api_win32.h"

namespace tolvek {

struct BusyFileWait {
    std::chrono::milliseconds budget;
    std::chrono::microseconds pause;
};

// A reader that opens the file 300 times a second for 1 to 5 ms leaves it free about a fifth
// of the time, in gaps of about a millisecond: tries every millisecond find one within a few
// tries. The budget is the ceiling where the system has no fine timer (tries every 15.6 ms:
// 13 of them) and still ends a save well within the one-second tick.
inline constexpr BusyFileWait kBusyFileWait{std::chrono::milliseconds(200),
                                            std::chrono::microseconds(1000)};
// No second try.
inline constexpr BusyFileWait kNoBusyFileWait{std::chrono::milliseconds(0),
                                              std::chrono::microseconds(0)};

template <typename Held, typename Attempt>
DWORD whileHeld(const BusyFileWait& wait, Held held, Attempt attempt) {
    const auto deadline = std::chrono::steady_clock::now() + wait.budget;
    std::optional<PauseTimer> timer;
    for (;;) {
        const DWORD error = attempt();
        if (!held(error) || std::chrono::steady_clock::now() >= deadline) {
            return error;
        }
        if (!timer) {
            timer.emplace();
        }
        timer->pause(wait.pause);
    }
}

}  // namespace tolvek
