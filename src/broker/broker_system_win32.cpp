/*
 * Answers the same three questions through the Win32 API.
 */
#include <windows.h>

#include "broker/broker_system.h"

namespace tolvek {

std::string hostName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Goes in as the buffer's size, comes back as the name's length without its terminator.
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size)) {
        return {};
    }
    return std::string(name, size);
}

std::string trustedCertificateFolder() {
    return {};  // the Windows build's libmosquitto has no TLS
}

std::string networkErrorText(int code) {
    char text[512] = {};
    // Inserts are ignored because no arguments are passed for them.
    const DWORD size =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    std::string message(text, size);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    // A code the system has no text for leaves the message empty: 99999 gives "error 99999".
    return message.empty() ? std::string("error ").append(std::to_string(code)) : message;
}

}  // namespace tolvek
