#include "app/tolvek1s_form.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "base/failure.h"
#include "scale/byte_escapes.h"
#include "scale/config_stage.h"
#include "weight/publishing.h"
#include "weight/scale_frame.h"

namespace tolvek {
namespace {

// Live mode's label: at most as many bytes as the port's queue holds, the most a tick's read
// could show.
constexpr std::size_t kMostShownBytes = 1024;

// Tells the listeners the port's name and whether it is open: once the port is open, so that
// the tick's publication comes with it, and when the tick leaves (normally or by a failure).
class PortReport {
  public:
    PortReport(const PublicationListeners& listeners, const TComPort& port)
        : listeners_(listeners), port_(port) {}
    ~PortReport() { tell(); }
    void tell() const {
        for (PublicationListener* listener : listeners_) {
            listener->portChecked(port_.Port(), port_.Connected());
        }
    }
    PortReport(const PortReport&) = delete;
    PortReport& operator=(const PortReport&) = delete;

  private:
    const PublicationListeners& listeners_;
    const TComPort& port_;
};

// The change log first, then the others in their order.
PublicationListeners listenersOf(ChangeLog* log, const PublicationListeners& others) {
    PublicationListeners listeners;
    if (log != nullptr) {
        listeners.push_back(log);
    }
    for (PublicationListener* other : others) {
        listeners.push_back(other);
    }
    return listeners;
}

}  // namespace

FormFiles FormFiles::inFolder(const std::string& folder, char separator) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/' && base.back() != separator) {
        base.push_back(separator);
    }
    return FormFiles{base + kConfigFileName, base + kWeightFileName, base + kSettingsFileName};
}

TTolvek1s::TTolvek1s(FormHost& host, SerialBackend& serial, const TextFiles& textFiles,
                     FormFiles files, FormViews views, FormPublishing publishing)
    : host_(host),
      textFiles_(textFiles),
      files_(std::move(files)),
      log_(std::move(publishing.log)),
      configReader_(textFiles),
      settingsReader_(
          publishing.settingsReading.value_or(SettingsFileReader(textFiles, files_.settingsPath))),
      settingsNote_(std::move(publishing.settingsNote)),
      saves_(textFiles, files_.weightPath, publishing.options.stableOnly,
             listenersOf(log_.get(), publishing.listeners)),
      tickFrames_(publishing.scale.profile ? publishing.scale.profile->frameEnd : std::string()),
      live_(views.arrivals != nullptr),
      frames_(publishing.scale.profile ? publishing.scale.profile->frameEnd : std::string()),
      arrived_(kMostShownBytes),
      profile_(publishing.scale.profile) {
    if (profile_) {
        std::string error;
        replies_ = ReplyPattern::compile(profile_->pattern, error);
        if (!replies_) {
            throw Failure("EScaleProfile", "Scale reply pattern: " + error);
        }
    }
    Label1 = std::make_unique<TLabel>(views.label);
    Memo1 = std::make_unique<TMemo>(views.memo);
    ComPort1 = std::make_unique<TComPort>(serial);
    ComPort1->setArrivalWatch(views.arrivals);
    Timer1 = std::make_unique<TTimer>(views.timer);
    Timer1->setOnTimer([this] { Timer1Timer(); });
    if (live_ && views.askTimer != nullptr && profile_ && !profile_->request.empty() &&
        publishing.scale.askEveryMs > 0) {
        AskTimer = std::make_unique<TTimer>(views.askTimer);
        AskTimer->setInterval(publishing.scale.askEveryMs);
        AskTimer->setOnTimer([this] {
            if (ComPort1->Connected()) {
                askScale();
            }
        });
    }
    if (publishing.options.dashAfterSeconds > 0) {
        dashTimer_ = std::make_unique<DashTimer>(
            std::chrono::seconds(publishing.options.dashAfterSeconds), std::move(publishing.clock));
    }
}

TTolvek1s::~TTolvek1s() {
    Memo1.reset();
    Label1.reset();
    AskTimer.reset();
    Timer1.reset();
    ComPort1.reset();
}

void TTolvek1s::Timer1Timer() {
    const PortReport portReport(saves_.listeners(), *ComPort1);
    dashStage();

    const std::optional<PortSettings> settings = configReader_.read(files_.configPath);
    if (!settings) {
        return;  // caught while being rewritten: read again at the next tick
    }
    lastColumns_ = *settings;
    const PortOverrides& overrides = portOverrides();
    if (settings->port.empty() && !overrides.device) {
        // At the cap of open boxes the message goes to standard error and no close follows.
        if (host_.showMessage(kConfigureMessage)) {
            host_.closeMainWindow();
        }
        return;
    }
    applyPortSettings(*settings, overrides, *ComPort1);

    ComPort1->setConnected(true);
    ComPort1->Open();
    portReport.tell();

    if (live_) {
        tickSinceLiveFrame_ = true;
        // Reads too: what an arrival not yet handled left, and a device gone that sent no
        // notice.
        ComPort1RxChar();
        Label1->setCaption(arrived_.take(static_cast<std::size_t>(std::max(Height(), 0))));
    } else {
        const std::string ScaleText = ComPort1->ReadStr(Height());
        watched(ScaleText);

        Label1->setCaption(ScaleText);

        if (profile_) {
            if (const std::optional<std::string> frame = tickFrames_.feed(ScaleText)) {
                frameArrived();
                publishReply(*frame);
            }
        } else {
            if (dashTimer_ != nullptr && tickFrames_.feed(ScaleText)) {
                frameArrived();
            }
            publishingStage(ScaleText);
        }
    }

    weightFileCheck(textFiles_, files_.weightPath);

    if (profile_ && AskTimer == nullptr && !profile_->request.empty()) {
        askScale();
    }
}

void TTolvek1s::askScale() {
    if (writer_.ask(*ComPort1, profile_->request)) {
        tickFrames_.requestSent();
        frames_.requestSent();
    }
}

const PortOverrides& TTolvek1s::portOverrides() {
    if (!files_.settingsPath.empty()) {
        settingsReader_.refresh();
        for (const std::string& note : settingsReader_.takeNews()) {
            if (settingsNote_) {
                settingsNote_(note);
            }
        }
    }
    return trial_ ? *trial_ : settingsReader_.current().port;
}

std::string TTolvek1s::tryPort(const PortOverrides& port) {
    trial_ = port;
    try {
        applyPortSettings(lastColumns_, port, *ComPort1);
        ComPort1->setConnected(true);
        ComPort1->Open();
        return {};
    } catch (const Failure& failure) {
        trial_.reset();
        return failure.what();
    }
}

void TTolvek1s::watched(std::string_view bytes) const {
    if (bytesWatch_ && !bytes.empty()) {
        bytesWatch_(bytes);
    }
}

bool TTolvek1s::offers(ScaleCommand command) const {
    if (command == ScaleCommand::Request) {
        return asks();
    }
    return profile_ && !(command == ScaleCommand::Tare ? profile_->tare : profile_->zero).empty();
}

void TTolvek1s::sendScaleCommand(ScaleCommand command) {
    if (!offers(command)) {
        return;
    }
    if (command == ScaleCommand::Request) {
        if (ComPort1->Connected()) {
            askScale();
        }
        return;
    }
    const bool tare = command == ScaleCommand::Tare;
    writer_.command(*ComPort1, tare ? profile_->tare : profile_->zero);
    Memo1->setText(tare ? kTareSentText : kZeroSentText);
    saves_.commandSent(tare ? 'T' : 'Z');
}

void TTolvek1s::ComPort1RxChar() {
    const std::string bytes = ComPort1->ReadArrived();
    watched(bytes);
    arrived_.add(bytes);
    if (const std::optional<std::string> frame = frames_.feed(bytes)) {
        frameArrived();
        // A frame equal to the one published before is published again only once a tick
        // has passed: the file already holds it, and a scale streaming the same weight
        // tens of times a second then costs a save a tick, as in the default mode.
        if (*frame != lastLiveFrame_ || tickSinceLiveFrame_) {
            publishFrame(*frame);
            lastLiveFrame_ = *frame;
            tickSinceLiveFrame_ = false;
        }
    }
}

void TTolvek1s::publishingStage(std::string_view scaleText) {
    if (const std::optional<Publication> publication = publicationFor(scaleText)) {
        Memo1->setText(publication->memoText);
        const char status = scaleText.front();
        if (publication->saved && saves_.wanted(status)) {
            // What the memo now holds (cut before a NUL), not the scale text.
            saves_.save(status, Memo1->Text());
        }
    }
}

void TTolvek1s::publishFrame(std::string_view frame) {
    if (profile_) {
        publishReply(frame);
    } else {
        publishingStage(frame);
    }
}

void TTolvek1s::publishReply(std::string_view reply) {
    const ReplyReading reading = replies_->read(reply);
    if (reading.kind == ReplyReading::Kind::TooWide) {
        if (!tooWideTold_) {
            tooWideTold_ = true;
            throw Failure("EScaleReply", "The scale's weight " + reading.weight +
                                             " needs more than six characters; nothing is "
                                             "saved (reply \"" +
                                             escapedBytes(reply) + "\")");
        }
        return;
    }
    if (reading.kind != ReplyReading::Kind::Reading) {
        return;
    }
    tooWideTold_ = false;
    publishingStage(std::string(1, reading.status) + reading.weight);
}

void TTolvek1s::frameArrived() {
    if (dashTimer_ != nullptr) {
        dashTimer_->frameArrived();
    }
}

void TTolvek1s::dashStage() {
    if (dashTimer_ == nullptr || !dashTimer_->due()) {
        return;
    }
    Memo1->setText(kDashText);
    saves_.save(kSilenceStatus, Memo1->Text());
    dashTimer_->dashSaved();  // only once saved: a failed save tries again at the next tick
}

}  // namespace tolvek
