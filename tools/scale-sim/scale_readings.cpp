/*
 * Works out the reading to show from a scenario and a time, and turns weight text into hundredths.
 * Nothing is kept between calls, so equal arguments give equal readings. scenarioReading() chooses
 * the source: pourReading() for pour, stateInTurn() for states, and otherwise the steady weight
 * with a fixed state.
 */
#include "scale-sim/scale_readings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace tolvek::sim {
namespace {

constexpr double kSecondsPerState = 2.0;

Reading stateInTurn(long steadyHundredths, double seconds) {
    // Negative time counts as 0. 9.5 s gives step 4, and 10 s gives step 0 again.
    const auto step = static_cast<long>(std::max(seconds, 0.0) / kSecondsPerState) % 5;
    switch (step) {
        case 0:
            return {ScaleState::stable, steadyHundredths};
        case 1:
            return {ScaleState::motion, steadyHundredths};
        case 2:
            return {ScaleState::overload, steadyHundredths};
        case 3:
            return {ScaleState::underload, steadyHundredths};
        default:
            // Forces the sign, so 1250 and -1250 both show as -1250; 0 stays 0.
            return {ScaleState::stable, -std::labs(steadyHundredths)};
    }
}

}  // namespace

std::optional<long> hundredthsFromWeightText(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(start);
    const bool negative = text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a minus of its own, so without the digit test "--5" would pass as 5. The
    // empty test must come before front(), which needs a character; a lone "-" ends there. The end
    // test refuses "12a".
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())) ||
        error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

Reading scenarioReading(Scenario scenario, long steadyHundredths, double seconds) {
    switch (scenario) {
        case Scenario::pour: {
            const PourReading pour = pourReading(seconds);
            return {pour.status == 'M' ? ScaleState::motion : ScaleState::stable, pour.weight};
        }
        case Scenario::states:
            return stateInTurn(steadyHundredths, seconds);
        case Scenario::motion:
            return {ScaleState::motion, steadyHundredths};
        case Scenario::overload:
            return {ScaleState::overload, steadyHundredths};
        case Scenario::underload:
            return {ScaleState::underload, steadyHundredths};
        case Scenario::steady:
        case Scenario::statuses:
        case Scenario::noise:
            break;
    }
    return {ScaleState::stable, steadyHundredths};
}

}  // namespace tolvek::sim
