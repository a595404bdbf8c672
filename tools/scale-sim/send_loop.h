#pragma once
// Runs the simulated scale on its line until the duration is over or SIGINT, SIGTERM or
// SIGHUP arrives. A streaming scale sends a frame at each deadline (paced like the line or
// at a frame rate); every scale takes what the PC writes and answers its requests at once.
// While nobody listens, what would be sent is dropped. The loop sleeps in ppoll on the line,
// the stop signals and the next deadline: it never spins.

#include <optional>
#include <ostream>

#include "scale-sim/scale_link.h"
#include "scale-sim/simulated_scale.h"

namespace tolvek::sim {

struct SendPace {
    double bytesPerSecond = 436.0;  // used when framesPerSecond is unset
    std::optional<double> framesPerSecond;
    std::optional<double> durationSeconds;
};

struct RunSettings {
    SendPace pace;
    // Each reply or frame goes out in two writes, cut in the middle, this far apart.
    std::optional<double> splitGapMs;
    bool silent = false;  // sends nothing, still takes what arrives
    // With a log, each frame or reply sent adds a line there: the monotonic time in
    // nanoseconds once its last byte is on the line, a space, and its bytes without CR and LF.
    std::ostream* sendLog = nullptr;
    // With a descriptor, every byte that arrives is written there at once.
    int receivedFd = -1;
};

// Blocks the stop signals for the calling thread; call before anything else starts.
void blockStopSignals();

// Returns when the duration is over or a stop signal came.
void runScale(ScaleLink& link, SimulatedScale& scale, const RunSettings& settings);

}  // namespace tolvek::sim
