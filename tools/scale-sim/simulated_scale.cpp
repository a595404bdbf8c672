/*
 * Produces what the scale sends, either by time through frame or in answer to arriving bytes
 * through hear. Both take the scenario's reading at the given second and pass it through
 * weighing_, which hear changes on tare and zero, so commands affect frames made later from
 * readings. Fixed replies, when given, replace the computed ones.
 */
#include "scale-sim/simulated_scale.h"

#include <utility>

#include "scale-sim/profile_replies.h"

namespace tolvek::sim {

// setup_ is declared before commands_, so it is already filled when its profile is read here.
SimulatedScale::SimulatedScale(ScaleSetup setup)
    : setup_(std::move(setup)), commands_(profileInfo(setup_.profile)) {}

Reading SimulatedScale::shownAt(double seconds) const {
    return weighing_.shown(scenarioReading(setup_.plan.scenario, setup_.steadyHundredths, seconds));
}

std::string SimulatedScale::frame(std::size_t index, double seconds) const {
    // The emptiness test also keeps the modulo from dividing by zero. With three replies, index 7
    // gives the one at position 1.
    if (!setup_.replies.empty()) {
        return setup_.replies[index % setup_.replies.size()];
    }
    if (setup_.profile != Profile::streamStatus) {
        return replyFor(setup_.profile, shownAt(seconds));
    }
    if (sendsReadings(setup_.plan.scenario) && setup_.plan.fileFrames.empty()) {
        return statusFrame(shownAt(seconds), setup_.plan.frameEnd);
    }
    return frameBytes(setup_.plan, index, seconds);
}

std::vector<std::string> SimulatedScale::hear(std::string_view bytes, double seconds) {
    std::vector<std::string> replies;
    // Commands are applied one by one, so a tare ahead of a request in the same bytes already
    // counts in that reply.
    for (const HeardCommand command : commands_.feed(bytes)) {
        const Reading scenario =
            scenarioReading(setup_.plan.scenario, setup_.steadyHundredths, seconds);
        switch (command) {
            case HeardCommand::tare:
                weighing_.tare(scenario);
                break;
            case HeardCommand::zero:
                weighing_.zero(scenario);
                break;
            case HeardCommand::request:
                // repliesSent_ lasts between calls and moves only on requests, so tare and zero
                // use up no reply.
                replies.push_back(setup_.replies.empty()
                                      ? replyFor(setup_.profile, weighing_.shown(scenario))
                                      : setup_.replies[repliesSent_++ % setup_.replies.size()]);
                break;
        }
    }
    return replies;
}

}  // namespace tolvek::sim
