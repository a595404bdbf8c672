// Writing to the scale through the POSIX serial device, on a real pseudo-terminal: the device
// opens the slave side, and the test reads what arrives at the master side as the scale would.
//
// Measured here: a pseudo-terminal keeps no count of the bytes written and not yet taken
// (TIOCOUTQ reads 0 on the slave whatever waits), so unsentBytes is shown on a socket
// (tcp_device_posix_test.cpp), where the kernel counts them.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_backend.h"
#include "support/pty_pair.h"
#include "support/wait_until.h"

namespace tolvek {
namespace {

std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

class SerialWritePosix : public testing::Test {
  protected:
    SerialWritePosix() {
        device = backend->open("COM1");
        device->applyLine(LineSettings{});  // raw: no byte is changed on the way out
        pty.closeSlave();
        ::fcntl(pty.master(), F_SETFL, ::fcntl(pty.master(), F_GETFL) | O_NONBLOCK);
    }

    // What has arrived at the master side, until `count` bytes have come or the deadline
    // passes.
    std::string arrived(std::size_t count) const {
        std::string got;
        test::waitUntil([&] {
            char block[4096];
            ssize_t n = 0;
            while ((n = ::read(pty.master(), block, sizeof(block))) > 0) {
                got.append(block, static_cast<std::size_t>(n));
            }
            return got.size() >= count;
        });
        return got;
    }

    test::PtyPair pty;
    std::unique_ptr<SerialBackend> backend = createSerialBackend({{"COM1", pty.slavePath()}});
    std::unique_ptr<SerialDevice> device;
};

TEST_F(SerialWritePosix, EveryByteValueArrivesUnchanged) {
    const std::string bytes = allByteValues();
    EXPECT_EQ(device->writeAvailable(bytes), bytes.size());
    EXPECT_EQ(arrived(bytes.size()), bytes);
}

// The scale never reads: the queue fills and the write takes what fits, then nothing, at
// once; once the scale reads, writing goes on.
TEST_F(SerialWritePosix, AFullOutputQueueTakesFewerBytesInsteadOfBlocking) {
    const std::string block(4096, 'w');
    std::size_t total = 0;
    std::size_t taken = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        taken = device->writeAvailable(block);
        total += taken;
        return taken < block.size();
    }));
    EXPECT_EQ(device->writeAvailable(block), 0u);  // full: nothing more, and no wait

    EXPECT_EQ(arrived(total).size(), total);
    EXPECT_TRUE(test::waitUntil([&] { return device->writeAvailable(std::string("E")) == 1; }));
}

TEST_F(SerialWritePosix, AHungUpLineRaisesTheGoneErrorOfWrite) {
    pty.closeMaster();
    try {
        device->writeAvailable(std::string("P\r\n"));
        ADD_FAILURE() << "the write to a hung-up line succeeded";
    } catch (const EComPortDeviceGone& error) {
        EXPECT_EQ(error.kind(), CE_WriteFailed);
        EXPECT_EQ(error.systemError(), EIO);
        EXPECT_EQ(error.call(), "write");
        EXPECT_STREQ(error.what(), "WriteFile function failed (Error: 5)");
    }
}

}  // namespace
}  // namespace tolvek
