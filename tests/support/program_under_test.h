#pragma once
// The whole program as the window layers' tests drive it: the program core built from this
// system's platform and the window layer `Layer`, with that layer's own types at hand
// (`Window` its main window, `Ticks` its tick driver, `Watch` its waits on a handle).

#include <iosfwd>
#include <memory>

#include "app/program.h"
#include "program_entry.h"

namespace tolvek::test {

template <class Layer, class Window, class Ticks, class Watch>
class ProgramUnderTest {
  public:
    ProgramUnderTest(const Options& options, std::ostream& overflow)
        : program_(options, *platform_, layer_, overflow) {}

    int run() { return program_.run(); }
    void requestEnd() { program_.requestEnd(); }

    TApplication& application() { return program_.application(); }
    Window& window() { return static_cast<Window&>(program_.window()); }
    TTolvek1s& form() { return program_.form(); }
    bool formAlive() const { return program_.formAlive(); }
    auto& boxes() { return layer_.boxes(); }
    Ticks& ticks() { return static_cast<Ticks&>(program_.ticks()); }
    // Live mode's arrival watch; null without --live.
    Watch* arrivals() { return static_cast<Watch*>(program_.arrivals()); }

  private:
    std::unique_ptr<Platform> platform_ = makePlatform();
    Layer layer_;
    Program program_;
};

}  // namespace tolvek::test
