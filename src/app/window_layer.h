#pragma once
// What a window framework supplies to the program core: its window, boxes, ticks, waits on
// handles, and its message loop. The core (app/program.h, app/program_start.h) wires them to
// the application object and the form; each framework implements this once (ui/qt, ui/win32).
//
// ProgramWindow: the main window, host of the form's label and memo.
//   showAtStart   shows it at its stored place and size, maximised or minimised
//   setMemoModel  where the user's edits of the memo go; null to stop them
//   leaveScreen   hides it, before the form goes
//   offerScaleCommands  offers tare and/or zero: a context menu on the window ("Tare
//                 Ctrl+T", "Zero Ctrl+0") and those shortcuts; without this call the window
//                 has no such menu and the keys do nothing, and its size, its two components
//                 and their places never change for it
//   The window always offers "Settings..." (context menu, Ctrl+S, and on Windows the system
//   menu above "Close"): chosen, it goes to WindowRequests::settings.
// WindowRequests: what the window asks of the program: `end` when it is closed (by the user,
//   the form, the system), `endSession` when the session ends and the process may be ended
//   as soon as the window has answered, `scaleCommand` when the user chose tare or zero,
//   `settings` when the user asked for the settings dialog.
// WindowLayer:
//   defaults           the command line's defaults and help on this system
//   startShowMode      the show mode the program starts in, given the one asked for
//   start              starts the framework with its own command-line options; before it,
//                      only the calls up to here and raiseRunningCopy/showNotice are made
//   boxes              the error boxes and message dialogs
//   makeTicks          the timer's driver, calling `onTick` on the window thread
//   makeWatch          waits on a handle (a port's arrivals, the end requests) and calls
//                      `onSignalled` on the window thread, also while a box is open
//   makeWindow         the main window, hidden
//   serveRunningCopy   lets a later start for the folder of `key` bring the window to the
//                      front, for as long as the returned hold lives; `running` says whether
//                      the program still runs; a refusal is told on `err`
//   raiseRunningCopy   a start that found its folder's copy running asks it to come to the
//                      front; false when it could not
//   runLoop            runs the message loop until `ended()` holds once a message is handled
//   quitLoop           makes every running message loop return
//   showNotice         shows what the program has to say where no standard stream leads
//   showStartupFailure shows the "Application Error" box for a start-up failure's text
//   runSettingsDialog  shows the settings dialog over `session`, modal (ticks, watches and
//                      boxes go on meanwhile), until OK (once save() said "") or Cancel;
//                      true after OK. Also before any main window exists (--settings while
//                      another copy runs).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/form_host.h"
#include "app/label.h"
#include "app/memo.h"
#include "app/options.h"
#include "app/settings_session.h"
#include "app/timer.h"
#include "scale/arrival_watch.h"
#include "scale/scale_commands.h"

namespace tolvek {

class ProgramWindow : public FormHost, public LabelView, public MemoView {
  public:
    virtual void showAtStart(ShowMode mode) = 0;
    virtual void setMemoModel(TMemo* memo) = 0;
    virtual void leaveScreen() = 0;
    // Offers the scale commands the profile has (a context menu on the window and keyboard
    // shortcuts); chosen ones go to WindowRequests::scaleCommand. Not called: none offered.
    virtual void offerScaleCommands(bool tare, bool zero) = 0;
};

struct WindowRequests {
    std::function<void()> end;
    std::function<void()> endSession;
    std::function<void(ScaleCommand)> scaleCommand;
    std::function<void()> settings;
};

// Kept for as long as something is served.
class Hold {
  public:
    virtual ~Hold() = default;
};

enum class NoticeKind { Information, Error };

class WindowLayer {
  public:
    virtual ~WindowLayer() = default;
    virtual ProgramDefaults defaults() const = 0;
    virtual ShowMode startShowMode(ShowMode asked) const = 0;
    virtual void start(const std::string& programName,
                       const std::vector<std::string>& frameworkArgs) = 0;
    virtual BoxPresenter& boxes() = 0;
    virtual std::unique_ptr<TimerDriver> makeTicks(std::function<void()> onTick) = 0;
    virtual std::unique_ptr<ArrivalWatch> makeWatch(std::function<void()> onSignalled) = 0;
    virtual std::unique_ptr<ProgramWindow> makeWindow(TApplication& application,
                                                      WindowRequests requests) = 0;
    virtual std::unique_ptr<Hold> serveRunningCopy(std::uint64_t key, std::function<bool()> running,
                                                   std::ostream& err) = 0;
    virtual bool raiseRunningCopy(const std::string& programName, std::uint64_t key) = 0;
    virtual void runLoop(const std::function<bool()>& ended) = 0;
    virtual void quitLoop() = 0;
    virtual void showNotice(const std::string& text, NoticeKind kind) = 0;
    virtual void showStartupFailure(const std::string& text) = 0;
    virtual bool runSettingsDialog(SettingsSession& session) = 0;
};

}  // namespace tolvek
