// What only the Win32 network scale shows, under Wine against a real listening socket on
// loopback: its arrival event, which live mode waits on, is set once bytes arrive or the peer
// ends, is reset by watching again when nothing waits (so live mode does not spin), and is
// set again at once when bytes came before the watch (so none is missed).

#include "platform/win32/tcp_device_win32.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/windows_api_win32.h"
#include "support/tcp_peer.h"

namespace tolvek {
namespace {

constexpr DWORD kDeadline = 10000;

bool isSet(const SerialDevice& device, DWORD milliseconds) {
    const auto event = reinterpret_cast<HANDLE>(device.arrivalHandle());
    return ::WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0;
}

std::string readOnce(SerialDevice& device) {
    char bytes[256];
    return std::string(bytes, device.readAvailable(bytes));
}

TEST(TcpDeviceWin32, TheArrivalEventIsSetOnArrivalResetByWatchingAndSetForBytesAlreadyThere) {
    test::TcpListener listener;
    const auto device = openTcpDevice(listener.device());
    test::TcpPeer scale = listener.accept();
    device->watchArrival();
    EXPECT_FALSE(isSet(*device, 0));

    scale.send("E001234\r\n");
    ASSERT_TRUE(isSet(*device, kDeadline));
    device->watchArrival();  // the bytes still wait: set again at once
    EXPECT_TRUE(isSet(*device, 0));
    EXPECT_EQ(readOnce(*device), "E001234\r\n");
    device->watchArrival();  // nothing waits: reset, no spinning
    EXPECT_FALSE(isSet(*device, 0));

    scale.send("E0013");
    ASSERT_TRUE(isSet(*device, kDeadline));
    EXPECT_EQ(readOnce(*device), "E0013");
    device->watchArrival();
    EXPECT_FALSE(isSet(*device, 0));
    scale.send("50\r\n");
    ASSERT_TRUE(isSet(*device, kDeadline));
    EXPECT_EQ(readOnce(*device), "50\r\n");
    device->watchArrival();

    scale.close();
    ASSERT_TRUE(isSet(*device, kDeadline));
    EXPECT_THROW(readOnce(*device), EComPortDeviceGone);
}

}  // namespace
}  // namespace tolvek
