#pragma once
// What the simulated scale sends, as pure functions of the frame's number and of the time
// (in seconds since sending began) at which the frame goes out.
//
//   steady    the same weight with status E, frame after frame
//   pour      goods poured in and taken off, over and over (20 s): empty, rising with
//             status M, resting at the full weight with E, falling with M, empty again
//   statuses  every status letter in turn, E M D F O A I @ U, each held for 2 s
//   noise     what a line can carry besides good frames: lower-case statuses, STX-led
//             frames and frames cut short, between good ones
//
// Four more give a reading (a state and a weight, see scale_readings.h) that every profile
// can put in its own format:
//   states    stable, in motion, overload, underload and negative in turn, 2 s each
//   motion, overload, underload   that state, held, with the steady weight
// statuses and noise are made of status letters: only the stream-status profile sends them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek::sim {

enum class Scenario { steady, pour, statuses, noise, states, motion, overload, underload };

std::optional<Scenario> scenarioFromName(std::string_view name);

// The names, comma separated, for messages.
std::string scenarioNames();

// Whether the scenario is made of status letters and frames (statuses, noise), which only
// the stream-status format can carry.
bool sendsStatusLetters(Scenario scenario);

// Whether stream-status frames come from a reading rather than from frameBytes().
bool sendsReadings(Scenario scenario);

// The nine status letters a scale sends, in the order the statuses scenario runs them.
inline constexpr std::string_view kStatusLetters = "EMDFOAI@U";

// What the pour scenario's scale shows `seconds` after sending began.
struct PourReading {
    char status;
    long weight;
};
PourReading pourReading(double seconds);

// Everything needed to produce frame number `index`.
struct FramePlan {
    Scenario scenario = Scenario::steady;
    std::string steadyWeight = "001250";  // six characters, for steady and noise
    std::string frameEnd = "\r\n";        // appended to every whole frame
    std::vector<std::string> fileFrames;  // when not empty: sent in turn, over and over
};

// The bytes of frame number `index`, sent `seconds` after sending began, frame end included.
std::string frameBytes(const FramePlan& plan, std::size_t index, double seconds);

}  // namespace tolvek::sim
