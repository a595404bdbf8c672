// Writing to the scale through the real Win32 serial device under Wine: the device opens the
// reader port of a socat pseudo-terminal pair, and the test reads what arrives at the writer
// port, as the scale would.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/win32/serial_device_win32.h"
#include "win32/wine_com_pair_win32.h"

namespace tolvek {
namespace {

std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// What has arrived at `line`, until `count` bytes have come or the deadline passes.
std::string arrivedAt(HANDLE line, std::size_t count) {
    std::string got;
    test::waitUntil([&] {
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(line, &errors, &status) || status.cbInQue == 0) {
            return got.size() >= count;
        }
        std::string block(status.cbInQue, '\0');
        DWORD read = 0;
        if (::ReadFile(line, block.data(), status.cbInQue, &read, nullptr)) {
            got.append(block.data(), read);
        }
        return got.size() >= count;
    });
    return got;
}

class SerialWriteWin32 : public testing::Test {
  protected:
    SerialWriteWin32() {
        device = backend->open(pair.readerName());
        device->applyLine(LineSettings{});
        device->applyTimeouts(CommTimeouts{});
    }

    test::WineComPair pair;
    std::unique_ptr<SerialBackend> backend = createSerialBackend({});
    std::unique_ptr<SerialDevice> device;
};

TEST_F(SerialWriteWin32, EveryByteValueArrivesUnchanged) {
    const UniqueHandle scale = test::openLine(pair.writerName());
    ASSERT_TRUE(scale.valid());
    const std::string bytes = allByteValues();
    EXPECT_EQ(device->writeAvailable(bytes), bytes.size());
    EXPECT_EQ(arrivedAt(scale.get(), bytes.size()), bytes);
    EXPECT_EQ(device->unsentBytes(), 0u);
}

// Nobody reads the scale's end: the lines and socat between them fill up, and then a write
// takes fewer bytes (or none) after its short wait instead of holding the thread.
TEST_F(SerialWriteWin32, AFullLineTakesFewerBytesWithoutHoldingTheThread) {
    const std::string block(16 * 1024, 'w');
    std::size_t taken = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        const auto start = std::chrono::steady_clock::now();
        taken = device->writeAvailable(block);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        return taken < block.size();
    }));
    EXPECT_LT(taken, block.size());
}

TEST_F(SerialWriteWin32, AWriteAfterTheDeviceVanishedRaisesTheGoneError) {
    pair.vanish();
    try {
        device->writeAvailable(std::string("P\r\n"));
        ADD_FAILURE() << "the write to a vanished device succeeded";
    } catch (const EComPortDeviceGone& error) {
        EXPECT_EQ(error.kind(), CE_WriteFailed);
        EXPECT_EQ(error.systemError(), ERROR_NOT_READY);  // Wine's code for a vanished pty
        EXPECT_EQ(error.call(), "WriteFile");
    } catch (const EComPort& error) {
        ADD_FAILURE() << "not the gone error: " << error.what() << " from " << error.call();
    }
}

}  // namespace
}  // namespace tolvek
