#pragma once
// Sends the plan's frames on the line, each at its deadline (paced like the line or at a
// frame rate), until the duration is over or SIGINT, SIGTERM or SIGHUP arrives.

#include <optional>
#include <ostream>

#include "scale-sim/scale_line.h"
#include "scale-sim/scenarios.h"

namespace tolvek::sim {

struct SendPace {
    double bytesPerSecond = 436.0;  // used when framesPerSecond is unset
    std::optional<double> framesPerSecond;
    std::optional<double> durationSeconds;
};

// Blocks the stop signals for the calling thread; call before anything else starts.
void blockStopSignals();

// Returns when the duration is over or a stop signal came. With `sendLog`, each frame sent
// adds a line there: the monotonic time in nanoseconds once its last byte is on the line, a
// space, and the frame without its CR and LF bytes.
void sendFrames(const ScaleLine& line, const FramePlan& plan, const SendPace& pace,
                std::ostream* sendLog = nullptr);

// Sends nothing; returns when the duration is over or a stop signal came.
void waitForStop(std::optional<double> durationSeconds);

}  // namespace tolvek::sim
