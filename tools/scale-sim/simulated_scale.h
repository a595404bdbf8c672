#pragma once
// The simulated scale apart from its line: what it streams, how it answers what the PC
// writes (request, tare, zero, as the profile names them), and its tare and zero point.
// Times are seconds since sending began.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scale-sim/command_reader.h"
#include "scale-sim/scale_profiles.h"
#include "scale-sim/scale_readings.h"
#include "scale-sim/scenarios.h"

namespace tolvek::sim {

struct ScaleSetup {
    Profile profile = Profile::streamStatus;
    FramePlan plan;                    // stream-status frames of steady, pour, statuses, noise
    long steadyHundredths = 0;         // the weight of the readings (--weight as a number)
    std::vector<std::string> replies;  // when not empty: sent instead, in turn, over and over
};

class SimulatedScale {
  public:
    explicit SimulatedScale(ScaleSetup setup);

    // Whether it sends frames unasked (a stream-* profile).
    bool streams() const { return streamsUnasked(setup_.profile); }

    // Frame number `index` of a streaming scale, due `seconds` after sending began.
    std::string frame(std::size_t index, double seconds) const;

    // Takes what the PC wrote: tare and zero act on the scale, each request gets a reply.
    // Returns the replies, in order.
    std::vector<std::string> hear(std::string_view bytes, double seconds);

  private:
    Reading shownAt(double seconds) const;

    ScaleSetup setup_;
    CommandReader commands_;
    Weighing weighing_;
    std::size_t repliesSent_ = 0;
};

}  // namespace tolvek::sim
