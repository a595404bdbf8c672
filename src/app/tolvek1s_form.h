#pragma once
// TTolvek1s: the main window's form. Owns Label1, Memo1, ComPort1 and Timer1 and runs the
// poll cycle Timer1Timer on every tick:
//   1 configuration stage  - settings from the configuration file; no port name shows the
//                            configuration message, requests the close and ends the cycle
//                            (a file caught emptied right after it named a port ends the
//                            cycle quietly once: it is read again at the next tick)
//   2 connect              - Connected := True, then Open (both do nothing on an open port)
//   3 read                 - ScaleText := ReadStr(Height), the window's current outer height
//   4 show                 - Label1 shows ScaleText
//   5 publishing stage     - decides Memo1's text and the weight file's content
//   6 weight-file check    - recreates a missing weight file
// A failure ends the cycle where it arises and leaves Timer1Timer; nothing here catches it.

#include <memory>
#include <string>
#include <string_view>

#include "app/form_host.h"
#include "app/label.h"
#include "app/memo.h"
#include "app/timer.h"
#include "scale/com_port.h"
#include "scale/config_stage.h"

namespace tolvek {

// The two text files, in the folder that stands for the root of drive C.
struct FormFiles {
    std::string configPath;
    std::string weightPath;
    // FOLDER/ConfigPorta.txt and FOLDER/Peso.txt, joined by `separator` ('\\' for a Windows
    // folder) unless the folder already ends in it or in '/'.
    static FormFiles inFolder(const std::string& folder, char separator = '/');
};

// Where the components show themselves and get their ticks; any of them may be absent.
struct FormViews {
    LabelView* label = nullptr;
    MemoView* memo = nullptr;
    TimerDriver* timer = nullptr;
};

class TTolvek1s {
  public:
    TTolvek1s(FormHost& host, SerialBackend& serial, FormFiles files, FormViews views = {});
    // Destroys Memo1, Label1, Timer1 (its ticks stop), then ComPort1 (the port closes).
    ~TTolvek1s();
    TTolvek1s(const TTolvek1s&) = delete;
    TTolvek1s& operator=(const TTolvek1s&) = delete;

    // The poll cycle, Timer1's OnTimer handler.
    void Timer1Timer();

    // Sets Memo1's text for the status that `scaleText` begins with and saves it as the
    // weight file's content where the status asks for it (stage 5).
    void publishingStage(std::string_view scaleText);

    // The window's current outer height: the read count.
    int Height() const { return host_.outerHeight(); }
    const FormFiles& files() const { return files_; }

    std::unique_ptr<TComPort> ComPort1;
    std::unique_ptr<TTimer> Timer1;
    std::unique_ptr<TMemo> Memo1;
    std::unique_ptr<TLabel> Label1;

  private:
    FormHost& host_;
    FormFiles files_;
    ConfigFileReader configReader_;
};

}  // namespace tolvek
