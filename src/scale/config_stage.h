#pragma once
// The configuration stage of the poll cycle: reads the port configuration file (creating it
// when missing) and gives its settings to the scale port.

#include <optional>
#include <string>

#include "base/text_files.h"
#include "scale/com_port.h"
#include "scale/port_config.h"
#include "settings/port_overrides.h"

namespace tolvek {

inline constexpr char kConfigureMessage[] =
    "Configure o Arquivo ConfigPorta Localizado no C:\\Tolvek,Ex:mode:com1,4800,n,8,2";

// Reads the configuration file cycle after cycle, in fixed-size blocks that only the last
// line's first columns outlive: no allocation and the same memory whatever the file holds.
//
// A file found without a port name right after a read that found one is given one more tick:
// another program may be rewriting it in place (truncate, then write), and that moment must
// not end the program. It reads as nothing to do (nullopt) once; if the next read still finds
// no port name, that is the answer.
class ConfigFileReader {
  public:
    explicit ConfigFileReader(const TextFiles& files) : files_(files) {}
    // Presence test, creation of a missing file, reading, and the last line cut into settings.
    // An empty port name means the file is not filled in. EInOutError on a file failure.
    std::optional<PortSettings> read(const std::string& configPath);

  private:
    const TextFiles& files_;
    bool portNamedLastTime_ = false;
};

// Gives Port, BaudRate, Parity.Bits, StopBits and DataBits to the port, in that order; each
// one that `overrides` gives takes the place of its column. A rate that is not one of the
// named rates goes as CustomBaudRate.
void applyPortSettings(const PortSettings& settings, const PortOverrides& overrides,
                       TComPort& port);

}  // namespace tolvek
