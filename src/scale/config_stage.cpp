#include "scale/config_stage.h"

#include <string>
#include <vector>

#include "platform/text_files.h"

namespace tolvek {

PortSettings readPortSettings(const std::string& configPath) {
    if (!fileExists(configPath)) {
        // Exclusive: a file that appeared since the test is read as it is.
        createMissingTextFile(configPath);
    }
    const std::vector<std::string> lines = configLines(readFileBytes(configPath));
    return lines.empty() ? PortSettings{} : cutPortSettings(lines.back());
}

void applyPortSettings(const PortSettings& settings, TComPort& port) {
    port.setPort(settings.port);
    port.setBaudRate(baudRateFromText(settings.baud));
    port.Parity().setBits(parityFromText(settings.parity));
    port.setStopBits(stopBitsFromText(settings.stopBits));
    port.setDataBits(dataBitsFromText(settings.dataBits));
}

}  // namespace tolvek
