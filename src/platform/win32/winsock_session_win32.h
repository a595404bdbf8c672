#pragma once
// Holds Winsock started for as long as it lives (WSAStartup, WSACleanup; the system counts
// the start-ups, so every user holds its own). A refusal raises EComPort(CE_OpenFailed) with
// the code WSAStartup returned.

#include "platform/win32/winsock_api_win32.h"
#include "scale/com_port_types.h"

namespace tolvek {

class WinsockSession {
  public:
    WinsockSession() {
        WSADATA data{};
        const int refused = ::WSAStartup(MAKEWORD(2, 2), &data);
        if (refused != 0) {
            throw EComPort(CE_OpenFailed, refused, "WSAStartup");
        }
    }
    ~WinsockSession() { ::WSACleanup(); }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
};

}  // namespace tolvek
