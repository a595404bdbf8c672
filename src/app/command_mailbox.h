#pragma once
// Where the commands asked for from another thread (a publisher's client) wait for the window
// thread. request() answers at once: NotAvailable for a command the scale profile does
// not have, PortClosed while the window thread last found the port closed (portChecked),
// Queued otherwise, marking it waiting (one of each waits at most: asking again before it
// went changes nothing) and waking the window thread. take() (window thread) hands over the
// waiting commands in the order tare, zero, request.

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "scale/scale_commands.h"

namespace tolvek {

class CommandMailbox final : public ScaleCommandRequests {
  public:
    // `wake` is called from the requesting thread; it must be safe there and not throw.
    CommandMailbox(bool tare, bool zero, bool request, std::function<void()> wake)
        : offers_{tare, zero, request}, wake_(std::move(wake)) {}

    CommandAnswer request(ScaleCommand command) noexcept override;
    std::vector<ScaleCommand> take();
    void portChecked(bool open) { portOpen_.store(open); }

  private:
    static constexpr std::size_t kCommands = 3;  // indexed by ScaleCommand

    const std::array<bool, kCommands> offers_;
    const std::function<void()> wake_;
    std::array<std::atomic<bool>, kCommands> waiting_{};
    std::atomic<bool> portOpen_{false};
};

}  // namespace tolvek
