#pragma once
// TTolvek1s: the main window's form. Owns Label1, Memo1, ComPort1 and Timer1 and runs the
// poll cycle Timer1Timer on every tick:
//   1 configuration stage  - settings from the configuration file, each one the settings
//                            file's [port] section gives in the place of its column (or, while
//                            the settings dialog tries a port, the tried ones); no port name
//                            shows the configuration message, requests the close and ends the
//                            cycle (a file caught emptied right after it named a port ends the
//                            cycle quietly once: it is read again at the next tick)
//   2 connect              - Connected := True, then Open (both do nothing on an open port)
//   3 read                 - ScaleText := ReadStr(Height), the window's current outer height
//   4 show                 - Label1 shows ScaleText
//   5 publishing stage     - decides Memo1's text and the weight file's content
//   6 weight-file check    - recreates a missing weight file
// A failure ends the cycle where it arises and leaves Timer1Timer; nothing here catches it.
// With --dash-after, a dash stage runs first (before the stages that can fail, so that a
// tick whose port cannot be opened still counts toward the silence): once no whole frame
// has come for that long, Memo1 shows the dash text and it is saved, once per silence.
//
// Live mode (FormViews::arrivals given): the port is read as bytes arrive (ComPort1RxChar),
// each read's bytes cut into frames, and the newest frame a read completes goes through the
// publishing stage at once (a frame equal to the last one published, only once a tick has
// passed since). The tick's stage 3 reads as an arrival does (what is left, and
// a device gone that sent no notice) and takes the newest Height() bytes that arrived since
// the tick before, stage 4 shows them, and stage 5 is left to the frames.
//
// With a scale profile (FormPublishing::scale) the frames are cut at the profile's frame end
// and read by its pattern, in both modes: the newest whole reply a read completes is what is
// published, mapped onto the statuses above (stable E, in motion M, over range O, under range
// U); a reply with no weight, one that does not match and one whose weight is not a weight
// publish nothing, and a weight too wide for six characters publishes nothing and is reported
// once until a reply is read again. The profile's request is written at the end of every
// tick (in live mode with --ask-every, by AskTimer instead), and its tare and zero on demand
// (sendScaleCommand): Memo1 tells them and the change log gets a line; sendScaleCommand also
// writes the request at once, while the port is open. Without a profile the form never writes
// to the port.
//
// The publication listeners (the change log, then FormPublishing::listeners) are told of every
// save of the weight file, and of the port's name and state once the tick has opened the port
// (so that what the tick publishes comes with it) and at the end of every tick, however it
// ended.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/form_host.h"
#include "app/label.h"
#include "app/memo.h"
#include "app/options.h"
#include "app/recent_bytes.h"
#include "app/timer.h"
#include "scale/com_port.h"
#include "scale/config_stage.h"
#include "scale/scale_commands.h"
#include "scale/scale_profile.h"
#include "scale/scale_writer.h"
#include "settings/settings_file_reader.h"
#include "weight/change_log.h"
#include "weight/dash_timer.h"
#include "weight/line_frames.h"
#include "weight/publication_listener.h"
#include "weight/reply_pattern.h"
#include "weight/weight_saves.h"

namespace tolvek {

// The names of the two text files in their folder.
inline constexpr char kConfigFileName[] = "ConfigPorta.txt";
inline constexpr char kWeightFileName[] = "Peso.txt";

// The two text files and the settings file, in the folder that stands for the root of drive C.
struct FormFiles {
    std::string configPath;
    std::string weightPath;
    std::string settingsPath;
    // FOLDER/ConfigPorta.txt, FOLDER/Peso.txt and FOLDER/Tolvek1s.ini, joined by `separator`
    // ('\\' for a Windows folder) unless the folder already ends in it or in '/'.
    static FormFiles inFolder(const std::string& folder, char separator = '/');
};

// Where the components show themselves and get their ticks; any of them may be absent.
struct FormViews {
    LabelView* label = nullptr;
    MemoView* memo = nullptr;
    TimerDriver* timer = nullptr;
    // Live mode: waits for the port's bytes and calls ComPort1RxChar when they arrive.
    ArrivalWatch* arrivals = nullptr;
    // Live mode with --ask-every: the ticks of AskTimer, which writes the request.
    TimerDriver* askTimer = nullptr;
};

// What the form publishes beyond the default, and what it uses for that.
struct FormPublishing {
    FormPublishing() = default;
    FormPublishing(PublishingOptions options, std::unique_ptr<ChangeLog> log,
                   DashTimer::Clock clock = std::chrono::steady_clock::now)
        : options(std::move(options)), log(std::move(log)), clock(std::move(clock)) {}
    FormPublishing(PublishingOptions options, std::unique_ptr<ChangeLog> log,
                   PublicationListener* listener,
                   DashTimer::Clock clock = std::chrono::steady_clock::now)
        : options(std::move(options)), log(std::move(log)), clock(std::move(clock)) {
        if (listener != nullptr) {
            listeners.push_back(listener);
        }
    }

    PublishingOptions options;
    std::unique_ptr<ChangeLog> log;                           // the change log of --log, or none
    DashTimer::Clock clock = std::chrono::steady_clock::now;  // for the --dash-after silence
    // Told of each save and each tick's port after the change log, in order; none: the file
    // alone.
    PublicationListeners listeners;
    ScaleOptions scale;  // how the scale is read and asked; none: frames
    // Told what the settings file's readings say (malformed lines, failures), once each.
    std::function<void(const std::string&)> settingsNote;
    // The settings file as the program read it at start; none: the form reads it first.
    std::optional<SettingsFileReader> settingsReading;
};

// What Memo1 shows once a command went to the scale.
inline constexpr char kTareSentText[] = "Tara enviada";
inline constexpr char kZeroSentText[] = "Zero enviado";

class TTolvek1s {
  public:
    TTolvek1s(FormHost& host, SerialBackend& serial, const TextFiles& textFiles, FormFiles files,
              FormViews views = {}, FormPublishing publishing = {});
    // Destroys Memo1, Label1, Timer1 (its ticks stop), then ComPort1 (the port closes).
    ~TTolvek1s();
    TTolvek1s(const TTolvek1s&) = delete;
    TTolvek1s& operator=(const TTolvek1s&) = delete;

    // The poll cycle, Timer1's OnTimer handler.
    void Timer1Timer();

    // Live mode: bytes have arrived at the port. Reads them all, keeps them for the label and
    // publishes the newest frame they complete. A failure leaves it (a device found gone has
    // closed the port first).
    void ComPort1RxChar();
    bool live() const { return live_; }

    // Sets Memo1's text for the status that `scaleText` begins with and saves it as the
    // weight file's content where the status (and --stable-only) asks for it (stage 5).
    void publishingStage(std::string_view scaleText);

    // A whole frame came: this, and only this, restarts the silence of --dash-after. The
    // tick calls it itself when the bytes it read complete a frame; a path that reads frames
    // as they arrive calls it for each frame it hands to publishingStage.
    void frameArrived();

    // Writes the profile's bytes for `command` to the port; nothing when it has none.
    // CEPortNotOpen on a closed port; the port's write failures leave it.
    void sendScaleCommand(ScaleCommand command);
    bool offers(ScaleCommand command) const;

    // Writes the profile's request, unless an earlier one is still on its way.
    void askScale();
    bool asks() const { return profile_ && !profile_->request.empty(); }

    // The settings dialog's trial: the port takes `port` now (reopened as needed) and keeps it,
    // tick after tick, until endPortTrial; "" when it did, otherwise the failure's message (the
    // trial then ends at once).
    std::string tryPort(const PortOverrides& port);
    void endPortTrial() { trial_.reset(); }
    // Every byte read from the port also goes to `watch` until it is given an empty function.
    void watchBytes(std::function<void(std::string_view)> watch) { bytesWatch_ = std::move(watch); }
    // The settings file as last read at a tick.
    const SettingsFileReader& settingsFile() const { return settingsReader_; }

    // The window's current outer height: the read count.
    int Height() const { return host_.outerHeight(); }
    const FormFiles& files() const { return files_; }

    std::unique_ptr<TComPort> ComPort1;
    std::unique_ptr<TTimer> Timer1;
    std::unique_ptr<TTimer> AskTimer;  // live mode with --ask-every only
    std::unique_ptr<TMemo> Memo1;
    std::unique_ptr<TLabel> Label1;

  private:
    // Saves the dash text once no frame has come for the --dash-after time.
    void dashStage();
    // Reads the settings file when it changed, and says what its reading says.
    const PortOverrides& portOverrides();
    void watched(std::string_view bytes) const;
    // A whole frame: through the profile's pattern when there is one, else as it came.
    void publishFrame(std::string_view frame);
    void publishReply(std::string_view reply);

    FormHost& host_;
    const TextFiles& textFiles_;
    FormFiles files_;
    std::unique_ptr<ChangeLog> log_;  // told first; none without --log
    ConfigFileReader configReader_;
    SettingsFileReader settingsReader_;
    std::function<void(const std::string&)> settingsNote_;
    std::optional<PortOverrides> trial_;
    PortSettings lastColumns_;  // the configuration file's, as the last tick read them
    std::function<void(std::string_view)> bytesWatch_;
    WeightSaves saves_;
    std::unique_ptr<DashTimer> dashTimer_;  // none without --dash-after
    LineFrames tickFrames_;                 // the ticks' reads, cut into frames for the timer
    bool live_ = false;
    LineFrames frames_;
    RecentBytes arrived_;             // live mode: the newest bytes since the last tick
    std::string lastLiveFrame_;       // live mode: the frame published last
    bool tickSinceLiveFrame_ = true;  // a tick has come since it was published
    std::optional<ScaleProfile> profile_;
    std::optional<ReplyPattern> replies_;  // the profile's pattern
    ScaleWriter writer_;
    bool tooWideTold_ = false;  // a weight too wide was reported; no reply read since
};

}  // namespace tolvek
