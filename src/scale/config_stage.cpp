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
    const bool portNamedBefore = std::exchange(portNamedLastTime_, !settings.port.empty());
    if (settings.port.empty() && portNamedBefore) {
        return std::nullopt;
    }
    return settings;
}

void applyPortSettings(const PortSettings& settings, TComPort& port) {
    port.setPort(settings.port);
    port.setBaudRate(baudRateFromText(settings.baud));
    port.Parity().setBits(parityFromText(settings.parity));
    port.setStopBits(stopBitsFromText(settings.stopBits));
    port.setDataBits(dataBitsFromText(settings.dataBits));
}

}  // namespace tolvek
