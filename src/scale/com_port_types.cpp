/*
 * Converts the port's setting and error enumerations into plain numbers and texts, and builds the
 * port's exception from them. An EComPort is composed in one pass: the kind selects a fixed text,
 * the system error number is appended when there is one, and the result goes to the Failure base.
 * Nothing here keeps state between calls.
 */
#include "scale/com_port_types.h"

#include <utility>

namespace tolvek {

std::uint32_t baudRateValue(TBaudRate rate, std::int32_t customBaudRate) {
    switch (rate) {
        case brCustom:
            // The cast keeps the bit pattern, so a rate above 2147483647 that applyPortSettings
            // stored as a negative number comes back unchanged.
            return static_cast<std::uint32_t>(customBaudRate);
        case br110:
            return 110;
        case br300:
            return 300;
        case br600:
            return 600;
        case br1200:
            return 1200;
        case br2400:
            return 2400;
        case br4800:
            return 4800;
        case br9600:
            return 9600;
        case br14400:
            return 14400;
        case br19200:
            return 19200;
        case br38400:
            return 38400;
        case br56000:
            return 56000;
        case br57600:
            return 57600;
        case br115200:
            return 115200;
        case br128000:
            return 128000;
        case br256000:
            return 256000;
    }
    // Reached only by a value outside the enumerators; the same rate is the fallback of
    // baudRateFromText.
    return 9600;
}

int dataBitsValue(TDataBits bits) {
    // Relies on dbFive being 0 and the others following without gaps: dbEight is 3, which gives 8.
    return 5 + static_cast<int>(bits);
}

const char* comExceptionText(TComExceptions kind) {
    switch (kind) {
        case CE_OpenFailed:
            return "Unable to open com port";
        case CE_ReadFailed:
            return "ReadFile function failed";
        case CE_PurgeFailed:
            return "PurgeComm function failed";
        case CE_SetStateFailed:
            return "SetCommState function failed";
        case CE_TimeoutsFailed:
            return "SetCommTimeouts failed";
        case CE_SetupComFailed:
            return "SetupComm function failed";
        case CE_ClearComFailed:
            return "ClearCommError function failed";
        case CE_ModemStatFailed:
            return "GetCommModemStatus function failed";
        case CE_WriteFailed:
            return "WriteFile function failed";
        case CEPortNotOpen:
            return "Port Not Open";
    }
    return "";
}

namespace {
std::string comPortMessage(TComExceptions kind, int systemError) {
    std::string message = comExceptionText(kind);
    if (systemError > 0) {
        message += " (Error: " + std::to_string(systemError) + ")";
    }
    return message;
}
}  // namespace

// The base is constructed before the members, so the message is made from the parameters; kind_
// and systemError_ are not set yet at that point.
EComPort::EComPort(TComExceptions kind, int systemError, std::string call)
    : Failure("EComPort", comPortMessage(kind, systemError), std::move(call)),
      kind_(kind),
      systemError_(systemError > 0 ? systemError : -1) {}

}  // namespace tolvek
