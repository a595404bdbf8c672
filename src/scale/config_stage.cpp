#include "scale/config_stage.h"

#include <string>
#include <string_view>

#include "base/text_files.h"

namespace tolvek {

PortSettings ConfigFileReader::read(const std::string& configPath) {
    if (!fileExists(configPath)) {
        // Exclusive: a file that appeared since the test is read as it is.
        createMissingTextFile(configPath);
    }
    ConfigLineScanner lines;
    readFileInBlocks(configPath, [&lines](std::string_view block) { return lines.feed(block); });
    return lines.hasLine() ? cutPortSettings(lines.lastLine()) : PortSettings{};
}

void applyPortSettings(const PortSettings& settings, TComPort& port) {
    port.setPort(settings.port);
    port.setBaudRate(baudRateFromText(settings.baud));
    port.Parity().setBits(parityFromText(settings.parity));
    port.setStopBits(stopBitsFromText(settings.stopBits));
    port.setDataBits(dataBitsFromText(settings.dataBits));
}

}  // namespace tolvek
