#pragma once
// The one way Winsock's headers come in: after the Windows wrapper (which keeps windows.h
// from pulling in the old winsock.h), then Winsock 2 and its TCP/IP additions.

#include "platform/win32/windows_api_win32.h"

#include <winsock2.h>
#include <ws2tcpip.h>
