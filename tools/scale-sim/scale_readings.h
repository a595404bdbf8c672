#pragma once
// What the simulated scale shows at a moment, whatever format it is sent in: a state and a
// weight in hundredths (1250 is 12.50; the weight of the steady scenarios is --weight read
// as a number, so "001250" is 12.50 and "-00340" is -3.40). A weight that is changing is in
// motion; a negative weight is a stable (or moving) reading below zero.
//
// Weighing keeps the tare and the zero point: the weight shown is the scenario's weight
// less the zero point and less the tare. Zero makes the weight now the new zero point and
// clears the tare; tare makes the weight now (after zero) the tare. Both are taken in any
// state.

#include <optional>
#include <string_view>

#include "scale-sim/scenarios.h"

namespace tolvek::sim {

enum class ScaleState { stable, motion, overload, underload };

struct Reading {
    ScaleState state = ScaleState::stable;
    long hundredths = 0;

    bool operator==(const Reading&) const = default;
};

// Six weight characters read as a number of hundredths: blanks, then an optional '-', then
// digits only. nullopt for anything else.
std::optional<long> hundredthsFromWeightText(std::string_view text);

// The reading of `scenario` `seconds` after sending began. steady, motion, overload and
// underload hold `steadyHundredths`; states runs stable, motion, overload, underload and
// stable below zero, 2 s each; pour follows pourReading(). The status-letter scenarios
// (statuses, noise) read as steady.
Reading scenarioReading(Scenario scenario, long steadyHundredths, double seconds);

class Weighing {
  public:
    Reading shown(const Reading& scenario) const {
        return {scenario.state, scenario.hundredths - zeroPoint_ - tare_};
    }
    void tare(const Reading& scenario) { tare_ = scenario.hundredths - zeroPoint_; }
    void zero(const Reading& scenario) {
        zeroPoint_ = scenario.hundredths;
        tare_ = 0;
    }

  private:
    long zeroPoint_ = 0;
    long tare_ = 0;
};

}  // namespace tolvek::sim
