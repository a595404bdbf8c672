#pragma once
// The program on Win32: the application object, the main window with its form, the tick pump
// and the console's end requests, wired together. run() shows the window, runs the message
// loop until the end is requested, then shuts down (form components in their destruction
// order, the port closing last) and returns the exit code.
//
// The end is requested by closing the main window (the user through its close box, system
// menu, Alt+F4, the taskbar or the window manager, also while boxes are open; the form after
// the configuration message; WM_CLOSE from anywhere, also inside a box's modal loop), by the
// console's Ctrl+C, Ctrl+Break or closing, and by the session ending: every open box closes
// without an answer, a quit message ends every running message loop, and run() returns 0
// once the port is closed. When the session ends the form is destroyed (or,
// while boxes still stand on the stack, its timer stopped and its port closed) before the
// system may end the process.

#include <iosfwd>
#include <memory>
#include <string_view>

#include "app/application.h"
#include "app/options.h"
#include "app/tolvek1s_form.h"
#include "serve/weight_service.h"
#include "ui/win32/box_presenter_win32.h"
#include "ui/win32/main_window_win32.h"
#include "ui/win32/port_arrivals_win32.h"
#include "ui/win32/tick_pump_win32.h"

namespace tolvek {

class SerialBackend;
class ConsoleEvents;

class Win32Program {
  public:
    // Builds everything; the window is not shown yet. A Failure leaves on a start-up fault.
    // `options.dir` is the folder that stands for drive C; a relative one is made absolute.
    Win32Program(const Options& options, std::ostream& overflow);
    ~Win32Program();
    Win32Program(const Win32Program&) = delete;
    Win32Program& operator=(const Win32Program&) = delete;

    int run();
    void requestEnd();

    TApplication& application() { return application_; }
    MainWindow& window() { return *window_; }
    TTolvek1s& form() { return *form_; }
    bool formAlive() const { return form_ != nullptr; }
    Win32BoxPresenter& boxes() { return boxes_; }
    TickPump& ticks() { return ticks_; }
    // Live mode's arrival pump; null without --live.
    PortArrivals* arrivals() { return arrivals_.get(); }

  private:
    void endSession();
    void destroyForm();
    void shutDown();

    ShowMode showMode_;
    std::unique_ptr<SerialBackend> serial_;
    Win32BoxPresenter boxes_;
    TApplication application_;
    TickPump ticks_;
    std::unique_ptr<PortArrivals> arrivals_;  // live mode only; outlives the form's port
    std::unique_ptr<WeightService> service_;  // --serve only; outlives the form
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<TTolvek1s> form_;
    std::unique_ptr<ConsoleEvents> console_;
};

// The "Application Error" box for a failure before the message loop runs; also written to
// `err`. Returns the exit code, 1.
int reportStartupFailure(std::string_view kind, std::string_view message, std::ostream& err);

}  // namespace tolvek
