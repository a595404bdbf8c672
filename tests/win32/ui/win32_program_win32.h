#pragma once
// The program on Win32 as the tests drive it: the program core built from this system's
// platform and the Win32 window layer, with the layer's own types at hand.

#include <iosfwd>
#include <memory>

#include "app/program.h"
#include "program_entry.h"
#include "ui/win32/main_window_win32.h"
#include "ui/win32/port_arrivals_win32.h"
#include "ui/win32/tick_pump_win32.h"
#include "ui/win32/win32_window_layer.h"

namespace tolvek {

class Win32Program {
  public:
    Win32Program(const Options& options, std::ostream& overflow)
        : program_(options, *platform_, layer_, overflow) {}

    int run() { return program_.run(); }
    void requestEnd() { program_.requestEnd(); }

    TApplication& application() { return program_.application(); }
    MainWindow& window() { return static_cast<MainWindow&>(program_.window()); }
    TTolvek1s& form() { return program_.form(); }
    bool formAlive() const { return program_.formAlive(); }
    Win32BoxPresenter& boxes() { return layer_.boxes(); }
    TickPump& ticks() { return static_cast<TickPump&>(program_.ticks()); }
    PortArrivals* arrivals() { return static_cast<PortArrivals*>(program_.arrivals()); }

  private:
    std::unique_ptr<Platform> platform_ = makePlatform();
    Win32WindowLayer layer_;
    Program program_;
};

}  // namespace tolvek
