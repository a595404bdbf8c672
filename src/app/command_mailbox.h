#pragma once
// Where the tare and zero asked for from another thread (the HTTP service) wait for the
// window thread. request() answers at once: NotAvailable for a command the scale profile does
// not have, PortClosed while the window thread last found the port closed (portChecked),
// Queued otherwise, marking it waiting (one of each waits at most: asking again before it
// went changes nothing) and waking the window thread. take() (window thread) hands over the
// waiting commands, tare first.

#include <atomic>
#include <functional>
#include <vector>

#include "scale/scale_commands.h"

namespace tolvek {

class CommandMailbox final : public ScaleCommandRequests {
  public:
    // `wake` is called from the requesting thread; it must be safe there and not throw.
    CommandMailbox(bool tare, bool zero, std::function<void()> wake)
        : offersTare_(tare), offersZero_(zero), wake_(std::move(wake)) {}

    CommandAnswer request(ScaleCommand command) noexcept override;
    std::vector<ScaleCommand> take();
    void portChecked(bool open) { portOpen_.store(open); }

  private:
    const bool offersTare_;
    const bool offersZero_;
    const std::function<void()> wake_;
    std::atomic<bool> tareWaiting_{false};
    std::atomic<bool> zeroWaiting_{false};
    std::atomic<bool> portOpen_{false};
};

}  // namespace tolvek
