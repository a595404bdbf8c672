#pragma once
// The settings dialog's texts, the same in both window layers ('&' marks a mnemonic), and how
// it shows the bytes the port delivers.

#include <array>
#include <string>
#include <string_view>

namespace tolvek::settings_dialog {

inline constexpr char kTitle[] = "Tolvek1s settings";
inline constexpr char kMenuEntry[] = "&Settings...";  // context and system menu; Ctrl+S
inline constexpr char kPortGroup[] = "Port";
inline constexpr char kPort[] = "&Port:";
inline constexpr char kRefresh[] = "&Refresh";
inline constexpr char kRate[] = "R&ate:";
inline constexpr char kParity[] = "Pa&rity:";
inline constexpr char kDataBits[] = "&Data bits:";
inline constexpr char kStopBits[] = "S&top bits:";
inline constexpr char kTryPort[] = "T&est port";
inline constexpr char kPortTookSettings[] = "The port took these settings.";
inline constexpr char kProfile[] = "Scale pro&file:";
inline constexpr char kDefaultProfile[] = "(frames as they come)";
inline constexpr char kPublishGroup[] = "Publishing";
inline constexpr char kLive[] = "Publish each frame as it arri&ves (live)";
inline constexpr char kStableOnly[] = "Save stable weights &only";
inline constexpr char kDashAfter[] = "Dash after silence (&seconds):";
inline constexpr char kLog[] = "Change &log file:";
inline constexpr char kServe[] = "&Web service ([host:]port):";
inline constexpr char kAllowOrigin[] = "Allowed web &origins:";
inline constexpr char kSampleGroup[] = "What the scale sends";
inline constexpr char kSendRequest[] = "Send re&quest";
inline constexpr char kNotSharedSample[] =
    "Tolvek1s is running for this folder and reads the port; its window shows what comes.";
inline constexpr char kOk[] = "OK";
inline constexpr char kCancel[] = "Cancel";

inline constexpr std::array<std::string_view, 9> kCommonRates = {
    "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400"};
inline constexpr std::array<std::string_view, 5> kParities = {"None", "Odd", "Even", "Mark",
                                                              "Space"};
inline constexpr std::array<std::string_view, 4> kDataBitsChoices = {"5", "6", "7", "8"};
inline constexpr std::array<std::string_view, 3> kStopBitsChoices = {"1", "1.5", "2"};

// One line per call for the sample pane: the bytes as text (control bytes as \r \n \xHH)
// then, after two spaces, as hex pairs: "P+001.20\r\n  50 2B 30 30 31 2E 32 30 0D 0A".
std::string sampleLine(std::string_view bytes);

}  // namespace tolvek::settings_dialog
