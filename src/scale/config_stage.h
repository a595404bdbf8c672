#pragma once
// The configuration stage of the poll cycle: reads the port configuration file (creating it
// when missing) and gives its settings to the scale port.

#include <string>

#include "scale/com_port.h"
#include "scale/port_config.h"

namespace tolvek {

inline constexpr char kConfigureMessage[] =
    "Configure o Arquivo ConfigPorta Localizado no C:\\Tolvek,Ex:mode:com1,4800,n,8,2";

// Reads the configuration file cycle after cycle, in fixed-size blocks that only the last
// line's first columns outlive: no allocation and the same memory whatever the file holds.
class ConfigFileReader {
  public:
    // Presence test, creation of a missing file, reading, and the last line cut into settings.
    // An empty port name means the file is not filled in. EInOutError on a file failure.
    PortSettings read(const std::string& configPath);
};

// Gives Port, BaudRate, Parity.Bits, StopBits and DataBits to the port, in that order.
void applyPortSettings(const PortSettings& settings, TComPort& port);

}  // namespace tolvek
