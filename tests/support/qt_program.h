#pragma once
// The program on Qt as the tests drive it: the program core built from this system's platform
// and the Qt window layer, with the layer's own types at hand. The Qt application must exist
// (support/qt_app.h).

#include <iosfwd>
#include <memory>

#include "app/program.h"
#include "program_entry.h"
#include "ui/qt/main_window.h"
#include "ui/qt/port_notifier.h"
#include "ui/qt/qt_window_layer.h"
#include "ui/qt/tick_pump.h"

namespace tolvek {

class QtProgram {
  public:
    QtProgram(const Options& options, std::ostream& overflow)
        : program_(options, *platform_, layer_, overflow) {}

    int run() { return program_.run(); }
    void requestEnd() { program_.requestEnd(); }

    TApplication& application() { return program_.application(); }
    MainWindow& window() { return static_cast<MainWindow&>(program_.window()); }
    TTolvek1s& form() { return program_.form(); }
    bool formAlive() const { return program_.formAlive(); }
    QtBoxPresenter& boxes() { return layer_.boxes(); }
    TickPump& ticks() { return static_cast<TickPump&>(program_.ticks()); }
    PortNotifier* arrivals() { return static_cast<PortNotifier*>(program_.arrivals()); }

  private:
    std::unique_ptr<Platform> platform_ = makePlatform();
    QtWindowLayer layer_;
    Program program_;
};

}  // namespace tolvek
