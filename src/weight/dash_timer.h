#pragma once
// The dash timer (--dash-after SECONDS): when no whole frame has come for that long, the
// dash text is saved once, so that the programs reading the weight file see "no weight"
// instead of a weight the scale may no longer show. The silence counts from the start and
// from each frame; a frame starts it again, so after the next silence the dash is saved again.
//
// frameArrived: a whole frame came (restarts the silence)
// due:          the silence has lasted `after` and its dash has not been saved yet
// dashSaved:    the dash for this silence is saved: not due again until a frame and a new
//               silence
// The clock is injected so that tests can move time; the program uses the steady clock,
// which a change of the wall clock does not move.

#include <chrono>
#include <functional>

namespace tolvek {

class DashTimer {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    DashTimer(std::chrono::seconds after, Clock now);

    void frameArrived();
    bool due() const;
    void dashSaved() { dashSaved_ = true; }

  private:
    std::chrono::seconds after_;
    Clock now_;
    std::chrono::steady_clock::time_point lastFrame_;
    bool dashSaved_ = false;
};

}  // namespace tolvek
