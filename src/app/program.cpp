#include "app/program.h"

#include <optional>
#include <ostream>

#include "app/one_copy.h"
#include "app/program_settings_session.h"
#include "weight/change_log.h"

namespace tolvek {
namespace {

// Tells the command mailbox (none: nothing) whether the port is open when a tick or an arrival
// leaves, before a failure it raised opens a box that would hold it up.
class PortStateOnLeave {
  public:
    PortStateOnLeave(CommandMailbox* mailbox, const TComPort& port)
        : mailbox_(mailbox), port_(port) {}
    ~PortStateOnLeave() {
        if (mailbox_ != nullptr) {
            mailbox_->portChecked(port_.Connected());
        }
    }
    PortStateOnLeave(const PortStateOnLeave&) = delete;
    PortStateOnLeave& operator=(const PortStateOnLeave&) = delete;

  private:
    CommandMailbox* mailbox_;
    const TComPort& port_;
};

}  // namespace

Program::Program(const Options& options, Platform& platform, WindowLayer& windows,
                 std::ostream& overflow, const PublicationServiceMakers& publishers,
                 std::optional<SettingsFileReader> settings)
    : windows_(windows),
      platform_(platform),
      showMode_(options.showMode),
      settingsAtStart_(options.settings),
      dir_(options.dir),
      serial_(platform.serialBackend(options.ports)),
      application_(windows.boxes(), overflow),
      ticks_(windows.makeTicks([this] {
          if (form_ != nullptr) {
              application_.dispatchEvent([this] {
                  const PortStateOnLeave tell(commands_.get(), *form_->ComPort1);
                  form_->Timer1->Tick();
              });
          }
      })) {
    // The system's end requests are taken from here on (a request before the watch below is
    // kept for it): the publishers started next then always end cleanly.
    endRequests_ = platform.endRequests();
    if (options.publishing.live) {
        arrivals_ = windows.makeWatch([this] {
            if (form_ != nullptr) {
                application_.dispatchEvent([this] {
                    const PortStateOnLeave tell(commands_.get(), *form_->ComPort1);
                    form_->ComPort1RxChar();
                });
            }
        });
    }
    const std::optional<ScaleProfile>& profile = options.scale.profile;
    const bool tare = profile && !profile->tare.empty();
    const bool zero = profile && !profile->zero.empty();
    const bool request = profile && !profile->request.empty();
    if (tare || zero || request) {
        wakeup_ = platform.wakeup();
        commands_ = std::make_unique<CommandMailbox>(
            tare, zero, request, [wakeup = wakeup_.get()] { wakeup->signal(); });
    }
    if (options.publishing.live && options.scale.askEveryMs > 0) {
        askTicks_ = windows.makeTicks([this] {
            if (form_ != nullptr && form_->AskTimer != nullptr) {
                application_.dispatchEvent([this] { form_->AskTimer->Tick(); });
            }
        });
    }
    const auto note = [this, &overflow](const std::string& line) {
        const std::lock_guard lock(notesMutex_);
        overflow << "tolvek1s: " << line << std::endl;
    };
    const PublisherContext context{options, commands_.get(), publisherStates_,
                                   folderKey(platform.folderIdentity(options.dir)), note};
    PublicationListeners listeners;
    for (const PublicationServiceMaker& start : publishers) {
        if (std::unique_ptr<PublicationService> service = start(context)) {
            note(service->startedText());
            listeners.push_back(&service->listener());
            services_.push_back(std::move(service));
        }
    }
    window_ = windows.makeWindow(
        application_, WindowRequests{[this] { requestEnd(); }, [this] { endSession(); },
                                     [this](ScaleCommand command) { sendScaleCommand(command); },
                                     [this] { openSettings(); }});
    const LogFileMaker logFile = [&platform](const std::string& path) {
        return platform.logFile(path);
    };
    FormPublishing publishing{options.publishing,
                              changeLogFor(options.publishing.logPath, logFile, overflow)};
    publishing.listeners = std::move(listeners);
    publishing.scale = options.scale;
    publishing.settingsNote = note;
    publishing.settingsReading = std::move(settings);
    form_ = std::make_unique<TTolvek1s>(
        *window_, *serial_, platform.textFiles(), platform.formFiles(options.dir),
        FormViews{window_.get(), window_.get(), ticks_.get(), arrivals_.get(), askTicks_.get()},
        std::move(publishing));
    window_->setMemoModel(form_->Memo1.get());
    if (tare || zero) {
        window_->offerScaleCommands(tare, zero);
    }
    if (commands_ != nullptr) {
        commandWatch_ = windows.makeWatch([this] {
            wakeup_->take();
            for (const ScaleCommand command : commands_->take()) {
                sendScaleCommand(command);
            }
        });
        commandWatch_->watch(wakeup_->handle());
    }

    endWatch_ = windows.makeWatch([this] {
        endRequests_->take();
        requestEnd();
    });
    endWatch_->watch(endRequests_->handle());
}

Program::~Program() {
    shutDown();
}

void Program::sendScaleCommand(ScaleCommand command) {
    if (form_ != nullptr) {
        application_.dispatchEvent([this, command] { form_->sendScaleCommand(command); });
    }
}

void Program::openSettings() {
    if (settingsOpen_ || application_.terminated()) {
        return;  // one dialog at a time
    }
    settingsOpen_ = true;
    ProgramSettingsSession session(
        platform_.textFiles(), platform_.formFiles(dir_), windows_.defaults(),
        [this] { return platform_.systemPorts(); }, [this] { return form_.get(); });
    windows_.runSettingsDialog(session);
    settingsOpen_ = false;
}

int Program::run() {
    window_->showAtStart(showMode_);
    if (settingsAtStart_) {
        openSettings();
    }
    windows_.runLoop([this] { return application_.terminated(); });
    shutDown();
    return 0;
}

void Program::requestEnd() {
    if (application_.terminated()) {
        return;
    }
    application_.terminate();
    windows_.quitLoop();
}

// The system may end the process as soon as the window has answered. With no box open no
// cycle is on the stack and the form goes now; otherwise the boxes' loops still stand above
// a cycle, so the timer stops and the port closes, and the form goes once they have returned.
void Program::endSession() {
    requestEnd();
    if (application_.openBoxes() == 0) {
        destroyForm();
    } else if (form_ != nullptr) {
        ticks_->stopTicks();
        form_->ComPort1->Close();
    }
}

// The window leaves the screen first, then the form's components go in their destruction
// order: Memo1, Label1, Timer1 (ticks stop), ComPort1 (the port closes).
void Program::destroyForm() {
    if (window_ != nullptr) {
        window_->setMemoModel(nullptr);
        window_->leaveScreen();
    }
    form_.reset();
}

// The end requests are told last that the ending is done: one that comes meanwhile or later,
// until the process has exited, is absorbed.
void Program::shutDown() {
    commandWatch_.reset();
    endWatch_.reset();
    destroyForm();
    window_.reset();
    endRequests_.reset();
}

}  // namespace tolvek
