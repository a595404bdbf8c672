// Giving the configuration's settings to the scale port; kept apart from the file reading.
#include "scale/config_stage.h"

namespace tolvek {

void applyPortSettings(const PortSettings& settings, TComPort& port) {
    port.setPort(settings.port);
    port.setBaudRate(baudRateFromText(settings.baud));
    port.Parity().setBits(parityFromText(settings.parity));
    port.setStopBits(stopBitsFromText(settings.stopBits));
    port.setDataBits(dataBitsFromText(settings.dataBits));
}

}  // namespace tolvek
