#pragma once
// The program on Qt: the application object, the main window with its form, the tick pump
// and the termination signals, wired together. run() shows the window, runs the event loop
// until the end is requested, then shuts down (form components in their destruction order,
// the port closing last) and returns the exit code.
//
// The end is requested by closing the main window (the user, or the form after the
// configuration message), by SIGTERM, SIGINT or SIGHUP: every open box closes without an
// answer and every running event loop returns. SIGPIPE is ignored while the program runs.

#include <QSocketNotifier>
#include <iosfwd>
#include <memory>

#include "app/application.h"
#include "app/options.h"
#include "app/tolvek1s_form.h"
#include "serve/weight_service.h"
#include "ui/qt/box_presenter.h"
#include "ui/qt/main_window.h"
#include "ui/qt/port_notifier.h"
#include "ui/qt/tick_pump.h"

namespace tolvek {

class SerialBackend;
class TerminationSignals;

class QtProgram {
  public:
    // Builds everything; the window is not shown yet. A Failure leaves on a start-up fault.
    QtProgram(const Options& options, std::ostream& overflow);
    ~QtProgram();
    QtProgram(const QtProgram&) = delete;
    QtProgram& operator=(const QtProgram&) = delete;

    int run();
    void requestEnd();

    TApplication& application() { return application_; }
    MainWindow& window() { return *window_; }
    TTolvek1s& form() { return *form_; }
    bool formAlive() const { return form_ != nullptr; }
    QtBoxPresenter& boxes() { return boxes_; }
    TickPump& ticks() { return ticks_; }
    // Live mode's notifier; null without --live.
    PortNotifier* arrivals() { return arrivals_.get(); }

  private:
    void shutDown();

    ShowMode showMode_;
    std::unique_ptr<SerialBackend> serial_;
    QtBoxPresenter boxes_;
    TApplication application_;
    TickPump ticks_;
    std::unique_ptr<PortNotifier> arrivals_;  // live mode only; outlives the form's port
    std::unique_ptr<WeightService> service_;  // --serve only; outlives the form
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<TTolvek1s> form_;
    std::unique_ptr<TerminationSignals> signals_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
};

// The "Application Error" box for a failure before the event loop runs; also written to
// `err`. Returns the exit code, 1.
int reportStartupFailure(std::string_view kind, std::string_view message, std::ostream& err);

}  // namespace tolvek
