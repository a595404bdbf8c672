/*
 * Builds the bytes of a frame from its number and time, with no state between calls. In
 * frameBytes() frames from a file win over the scenario; otherwise pour and statuses follow the
 * time, noise follows the frame number, and the rest repeat the steady frame. pourReading() gives
 * the pour's status and weight apart from any frame format.
 */
#include "scale-sim/scenarios.h"

#include <cctype>
#include <cmath>
#include <utility>

#include "scale-sim/frames.h"

namespace tolvek::sim {
namespace {

constexpr double kPourPeriod = 20.0;
constexpr long kFullWeight = 12500;
constexpr double kSecondsPerStatus = 2.0;

constexpr std::pair<Scenario, std::string_view> kScenarioNames[] = {
    {Scenario::steady, "steady"},     {Scenario::pour, "pour"},
    {Scenario::statuses, "statuses"}, {Scenario::noise, "noise"},
    {Scenario::states, "states"},     {Scenario::motion, "motion"},
    {Scenario::overload, "overload"}, {Scenario::underload, "underload"},
};

// Goods arrive in scoops: the weight moves in quarter-second steps.
double scoops(double seconds) {
    // 1.3 s becomes 1.25 s.
    return std::floor(seconds * 4.0) / 4.0;
}

// Four kinds take turns by frame number. The lower-case letter moves on once per round: frame 1
// has e, frame 5 has m, and all eight take 32 frames. '@' has no lower case, so in that list it
// would still be a valid status.
std::string noiseFrame(const FramePlan& plan, std::size_t index) {
    const std::string good = frame('E', plan.steadyWeight, plan.frameEnd);
    switch (index % 4) {
        case 0:
            return good;
        case 1: {
            // e m d f o a i u, lower case: no status letter matches them.
            constexpr std::string_view letters = "EMDFOAIU";
            const char upper = letters[(index / 4) % letters.size()];
            return frame(static_cast<char>(std::tolower(static_cast<unsigned char>(upper))),
                         plan.steadyWeight, plan.frameEnd);
        }
        case 2:
            return "\x02" + good;
        default:
            return good.substr(0, 4);  // cut short: no weight end, no frame end
    }
}

}  // namespace

std::optional<Scenario> scenarioFromName(std::string_view name) {
    for (const auto& [scenario, scenarioName] : kScenarioNames) {
        if (scenarioName == name) {
            return scenario;
        }
    }
    return std::nullopt;
}

std::string scenarioNames() {
    std::string names;
    for (const auto& entry : kScenarioNames) {
        names += (names.empty() ? "" : ", ") + std::string(entry.second);
    }
    return names;
}

bool sendsStatusLetters(Scenario scenario) {
    return scenario == Scenario::statuses || scenario == Scenario::noise;
}

// pour is not among these although it has a reading: frameBytes() builds its frames itself.
bool sendsReadings(Scenario scenario) {
    return scenario == Scenario::states || scenario == Scenario::motion ||
           scenario == Scenario::overload || scenario == Scenario::underload;
}

PourReading pourReading(double seconds) {
    // Wraps the time into one round, so 23 s is read as 3 s.
    const double t = std::fmod(std::max(seconds, 0.0), kPourPeriod);
    if (t < 2.0) {
        return {'E', 0};
    }
    if (t < 8.0) {  // pouring in over 6 s
        // At t = 5 half is in: 12500 * 3 / 6 = 6250. The last step shows 11979, and the full
        // weight comes at t = 8.
        return {'M', std::lround(kFullWeight * scoops(t - 2.0) / 6.0)};
    }
    if (t < 12.0) {
        return {'E', kFullWeight};
    }
    if (t < 14.0) {  // taken off over 2 s
        return {'M', std::lround(kFullWeight * (1.0 - scoops(t - 12.0) / 2.0))};
    }
    return {'E', 0};
}

std::string frameBytes(const FramePlan& plan, std::size_t index, double seconds) {
    // The test also keeps the modulo below from dividing by zero. With three frames, number 4
    // sends the second.
    if (!plan.fileFrames.empty()) {
        return plan.fileFrames[index % plan.fileFrames.size()] + plan.frameEnd;
    }
    switch (plan.scenario) {
        case Scenario::pour: {
            const PourReading reading = pourReading(seconds);
            return frame(reading.status, weightText(reading.weight), plan.frameEnd);
        }
        case Scenario::statuses: {
            // Nine letters of 2 s make an 18 s round: 19 s is step 9, back at E.
            const auto step = static_cast<std::size_t>(std::max(seconds, 0.0) / kSecondsPerStatus);
            return frame(kStatusLetters[step % kStatusLetters.size()], plan.steadyWeight,
                         plan.frameEnd);
        }
        case Scenario::noise:
            return noiseFrame(plan, index);
        case Scenario::steady:
        case Scenario::states:
        case Scenario::motion:
        case Scenario::overload:
        case Scenario::underload:
            break;
    }
    // The scenarios named by sendsReadings() end here too, and their state does not show in this
    // frame.
    return frame('E', plan.steadyWeight, plan.frameEnd);
}

}  // namespace tolvek::sim
