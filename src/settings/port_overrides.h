#pragma once
// The port settings of the settings file's [port] section. Each one given wins over the port
// configuration file's column for it; one not given leaves the column's.
//
//   device     the port name or device, of any length: COM12, \\.\COM23, /dev/ttyUSB0,
//              /dev/serial/by-id/..., tcp://HOST:PORT
//   rate       bits per second, any whole number from 1; the device refuses what it cannot do
//   parity     None, Odd, Even, Mark, Space, or the initial; letter case ignored
//   data-bits  5 to 8
//   stop-bits  1, 1.5 or 2

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scale/com_port_types.h"

namespace tolvek {

struct PortOverrides {
    std::optional<std::string> device;
    std::optional<std::uint32_t> rate;
    std::optional<TParityBits> parity;
    std::optional<TDataBits> dataBits;
    std::optional<TStopBits> stopBits;
    bool operator==(const PortOverrides&) const = default;
};

// Sets the key's value in `overrides`; "" when taken, otherwise why the value is refused.
std::string takePortSetting(std::string_view key, std::string_view value, PortOverrides& overrides);

// The texts the settings file writes for each value.
std::string parityName(TParityBits parity);
std::string dataBitsName(TDataBits bits);
std::string stopBitsName(TStopBits bits);

}  // namespace tolvek
