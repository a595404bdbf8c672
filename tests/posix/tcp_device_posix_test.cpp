// What only the POSIX network scale shows, against a real listening socket on loopback: its
// arrival handle is the socket, and the kernel counts the bytes the peer has not taken.

#include "platform/posix/tcp_device_posix.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <string>

#include "support/tcp_peer.h"
#include "support/wait_until.h"

namespace tolvek {
namespace {

bool readable(int fd, int milliseconds) {
    pollfd watch{fd, POLLIN, 0};
    return ::poll(&watch, 1, milliseconds) == 1;
}

TEST(TcpDevicePosix, TheArrivalHandleTurnsReadableOnArrivalAndOnThePeersEnd) {
    test::TcpListener listener;
    const auto device = openTcpDevice(listener.device());
    test::TcpPeer scale = listener.accept();
    const int handle = static_cast<int>(device->arrivalHandle());
    EXPECT_FALSE(readable(handle, 0));

    scale.send("E001234\r\n");
    ASSERT_TRUE(readable(handle, 10000));
    char bytes[64];
    EXPECT_EQ(std::string(bytes, device->readAvailable(bytes)), "E001234\r\n");
    EXPECT_FALSE(readable(handle, 0));  // all read: the next wait waits

    scale.close();
    ASSERT_TRUE(readable(handle, 10000));
    EXPECT_THROW(device->readAvailable(bytes), EComPortDeviceGone);
}

TEST(TcpDevicePosix, UnsentBytesCountsWhatThePeerHasNotTaken) {
    test::TcpListener listener;
    const auto device = openTcpDevice(listener.device());
    test::TcpPeer scale = listener.accept();  // reads only at the end
    EXPECT_EQ(device->unsentBytes(), 0u);
    const std::string block(64 * 1024, 'x');
    std::size_t total = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        const std::size_t taken = device->writeAvailable(block);
        total += taken;
        return taken < block.size();
    }));
    EXPECT_GT(device->unsentBytes(), 0u);
    EXPECT_LE(device->unsentBytes(), total);

    EXPECT_EQ(scale.receive(total).size(), total);
    EXPECT_TRUE(test::waitUntil([&] { return device->unsentBytes() == 0; }));
}

}  // namespace
}  // namespace tolvek
