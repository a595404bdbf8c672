#include "scale/config_stage.h"

#include <string>

#include "platform/text_files.h"

namespace tolvek {

PortSettings readPortSettings(const std::string& configPath) {
    if (!fileExists(configPath)) {
        // Exclusive: a file that appeared since the test is read as it is.
        createMissingTextFile(configPath);
    }
    // Kept from cycle to cycle, so that reading an unchanged file allocates nothing.
    thread_local std::string fileBytes;
    thread_local std::string lastLine;
    readFileBytes(configPath, fileBytes);
    return lastConfigLine(fileBytes, lastLine) ? cutPortSettings(lastLine) : PortSettings{};
}

void applyPortSettings(const PortSettings& settings, TComPort& port) {
    port.setPort(settings.port);
    port.setBaudRate(baudRateFromText(settings.baud));
    port.Parity().setBits(parityFromText(settings.parity));
    port.setStopBits(stopBitsFromText(settings.stopBits));
    port.setDataBits(dataBitsFromText(settings.dataBits));
}

}  // namespace tolvek
