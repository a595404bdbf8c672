/*
 * Reads the port configuration file and passes its settings on to the port. ConfigFileReader
 * streams the file through a line scanner, cuts the last line into column texts and remembers
 * between reads whether a port was named. applyPortSettings then turns those texts into
 * enumerators, with overrides taking precedence.
 */
#include "scale/config_stage.h"

#include <string>
#include <string_view>
#include <utility>

namespace tolvek {

std::optional<PortSettings> ConfigFileReader::read(const std::string& configPath) {
    if (!files_.exists(configPath)) {
        // Exclusive: a file that appeared since the test is read as it is.
        files_.createMissing(configPath);
    }
    ConfigLineScanner lines;
    files_.readInBlocks(configPath, [&lines](std::string_view block) { return lines.feed(block); });
    PortSettings settings = lines.hasLine() ? cutPortSettings(lines.lastLine()) : PortSettings{};
    // The flag is replaced before it is tested, so a second read in a row without a port name sees
    // false and returns the empty settings.
    const bool portNamedBefore = std::exchange(portNamedLastTime_, !settings.port.empty());
    if (settings.port.empty() && portNamedBefore) {
        return std::nullopt;
    }
    return settings;
}

namespace {

// The named rate of `rate`, or brCustom.
TBaudRate namedRate(std::uint32_t rate) {
    // Needs the named rates to be consecutive enumerators: 4800 finds br4800, while 4801 matches
    // none and gives brCustom.
    for (int named = br110; named <= br256000; ++named) {
        if (baudRateValue(static_cast<TBaudRate>(named), 0) == rate) {
            return static_cast<TBaudRate>(named);
        }
    }
    return brCustom;
}

}  // namespace

void applyPortSettings(const PortSettings& settings, const PortOverrides& overrides,
                       TComPort& port) {
    port.setPort(overrides.device.value_or(settings.port));
    TBaudRate rate = baudRateFromText(settings.baud);
    if (overrides.rate) {
        rate = namedRate(*overrides.rate);
        if (rate == brCustom) {
            port.setCustomBaudRate(static_cast<std::int32_t>(*overrides.rate));
        }
    }
    port.setBaudRate(rate);
    port.Parity().setBits(overrides.parity.value_or(parityFromText(settings.parity)));
    port.setStopBits(overrides.stopBits.value_or(stopBitsFromText(settings.stopBits)));
    port.setDataBits(overrides.dataBits.value_or(dataBitsFromText(settings.dataBits)));
}

}  // namespace tolvek
