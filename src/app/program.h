#pragma once
// The running program, the same on every system: the application object, the main window with
// its form, the tick driver, live mode's arrival watch and the system's end requests, built
// from the platform and the window layer and wired together. run() shows the window, runs the
// message loop until the end is requested, then shuts down (the form's components in their
// destruction order, the port closing last) and returns the exit code, 0.
//
// The end is requested by closing the main window (the user, the window manager, the form after
// the configuration message) and by the system's end requests: every open box closes without an
// answer and every running message loop returns. When the session ends (Windows) the form is
// destroyed before the system may end the process; while boxes still stand on the stack, its
// timer stops and its port closes instead, and the form goes once their loops have returned.

#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_mailbox.h"
#include "app/options.h"
#include "app/platform.h"
#include "app/publication_service.h"
#include "app/tolvek1s_form.h"
#include "app/window_layer.h"

namespace tolvek {

class Program {
  public:
    // Builds everything; the window is not shown yet. A Failure leaves on a start-up fault.
    // Boxes beyond the cap, and the change log's failures, go to `overflow`.
    // `publishers`: the makers of the publishers beside the weight file, started in order.
    // `settings`: the settings file as read at start (none: the form reads it first).
    Program(const Options& options, Platform& platform, WindowLayer& windows,
            std::ostream& overflow, const PublicationServiceMakers& publishers = {},
            std::optional<SettingsFileReader> settings = std::nullopt);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    int run();
    void requestEnd();

    TApplication& application() { return application_; }
    ProgramWindow& window() { return *window_; }
    TTolvek1s& form() { return *form_; }
    bool formAlive() const { return form_ != nullptr; }
    TimerDriver& ticks() { return *ticks_; }
    // Live mode's arrival watch; null without --live.
    ArrivalWatch* arrivals() { return arrivals_.get(); }

    // Shows the settings dialog over the program's files, port and form; returns once it closed.
    void openSettings();

  private:
    // Tare or zero from the window or the HTTP service, on the window thread; a failure goes
    // to an error box as a tick's does.
    void sendScaleCommand(ScaleCommand command);
    void endSession();
    void destroyForm();
    void shutDown();

    WindowLayer& windows_;
    Platform& platform_;
    ShowMode showMode_;
    bool settingsAtStart_;
    std::string dir_;
    bool settingsOpen_ = false;
    std::unique_ptr<SerialBackend> serial_;
    TApplication application_;
    std::unique_ptr<TimerDriver> ticks_;
    std::unique_ptr<ArrivalWatch> arrivals_;    // live mode only; outlives the form's port
    std::unique_ptr<TimerDriver> askTicks_;     // live mode with --ask-every only
    std::unique_ptr<Wakeup> wakeup_;            // a profile with commands only
    std::unique_ptr<CommandMailbox> commands_;  // outlives the publishers that fill it
    PublisherStates publisherStates_;           // outlives the publishers
    std::mutex notesMutex_;                     // one line at a time from any thread
    // The publishers the options asked for; they outlive the form.
    std::vector<std::unique_ptr<PublicationService>> services_;
    std::unique_ptr<ProgramWindow> window_;
    std::unique_ptr<TTolvek1s> form_;
    std::unique_ptr<EndRequests> endRequests_;
    std::unique_ptr<ArrivalWatch> endWatch_;
    std::unique_ptr<ArrivalWatch> commandWatch_;  // wakes for the service's commands
};

}  // namespace tolvek
