// The scale port on the real Win32 serial device under Wine: the port opens the reader of a
// socat pseudo-terminal pair as its COM port, and the test writes through the writer as the
// scale would.
//
// Wine cannot show two things here: it lets a COM port be opened twice (Windows refuses the
// second opener), so the unshared open is shown on a file, where Wine does enforce it; and a
// pseudo-terminal keeps 8 data bits and no parity, so those reach the device only as far as
// the control block built for them (comm_records_win32_test.cpp).
#include "platform/win32/serial_device_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "scale/com_port.h"
#include "support/port_error.h"
#include "win32/wine_com_pair_win32.h"

namespace tolvek {
namespace {

using test::portError;

std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string pattern(std::size_t size, int seed) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
        bytes += static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) % 251);
    }
    return bytes;
}

std::string lowerCase(std::string name) {
    for (char& c : name) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

// The line as the device reports it, through a second handle on the same port.
DCB lineOf(const std::string& portName) {
    const UniqueHandle line = test::openLine(portName);
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    EXPECT_TRUE(line.valid() && ::GetCommState(line.get(), &dcb));
    return dcb;
}

class ScalePortWin32 : public testing::Test {
  protected:
    ScalePortWin32() { port.setPort(pair.readerName()); }

    test::WineComPair pair;
    std::unique_ptr<SerialBackend> backend = createSerialBackend({});
    TComPort port{*backend};
};

// --- reads ----------------------------------------------------------------------------------

TEST_F(ScalePortWin32, EveryByteValueArrivesUnchanged) {
    port.Open();
    pair.send(allByteValues());
    EXPECT_EQ(port.ReadStr(1000), allByteValues());
}

TEST_F(ScalePortWin32, ReadTakesTheOldestAndLeavesTheRest) {
    port.Open();
    const std::string bytes = pattern(200, 3);
    pair.send(bytes);
    EXPECT_EQ(port.ReadStr(126), bytes.substr(0, 126));
    EXPECT_EQ(port.ReadStr(74), bytes.substr(126));
    EXPECT_EQ(port.ReadStr(126), "");
}

TEST_F(ScalePortWin32, NothingReceivedReadsEmptyAtOnce) {
    port.Open();
    EXPECT_EQ(port.ReadStr(126), "");
    pair.send("E001234");
    EXPECT_EQ(port.ReadStr(126), "E001234");
    EXPECT_EQ(port.ReadStr(126), "");
}

TEST_F(ScalePortWin32, FullQueueKeepsTheOldestAndLosesTheNewest) {
    port.Open();
    const std::string first = pattern(1500, 1);
    pair.send(first);
    EXPECT_EQ(port.ReadStr(100), first.substr(0, 100));
    EXPECT_EQ(pair.queued(), 0u);  // what did not fit in the 1024-byte queue was dropped
    const std::string second = pattern(300, 2);
    pair.send(second);
    EXPECT_EQ(port.ReadStr(5000), first.substr(100, 924) + second.substr(0, 100));
    pair.send("after");
    EXPECT_EQ(port.ReadStr(5000), "after");
}

// --- the line -------------------------------------------------------------------------------

TEST_F(ScalePortWin32, LineReachesTheDeviceAtOpenAndOnChange) {
    port.setBaudRate(br9600);
    port.setStopBits(sbTwoStopBits);
    port.Open();
    DCB line = lineOf(pair.readerName());
    EXPECT_EQ(line.BaudRate, 9600u);
    EXPECT_EQ(line.StopBits, TWOSTOPBITS);
    EXPECT_EQ(line.ByteSize, 8);

    port.setBaudRate(br19200);
    port.setStopBits(sbOneStopBit);
    line = lineOf(pair.readerName());
    EXPECT_EQ(line.BaudRate, 19200u);
    EXPECT_EQ(line.StopBits, ONESTOPBIT);
}

TEST_F(ScalePortWin32, QueueSizeOfZeroIsRefusedAndThePortStaysOpen) {
    port.Open();
    const EComPort error = portError([&] { port.Buffer().setInputSize(0); });
    EXPECT_STREQ(error.what(), "SetupComm function failed (Error: 87)");
    EXPECT_EQ(error.call(), "SetupComm");
    EXPECT_TRUE(port.Connected());
}

// --- names ----------------------------------------------------------------------------------

TEST_F(ScalePortWin32, RenamedToLowerCaseReopensAndLosesUnreadBytes) {
    port.Open();
    pair.send("abcdef");
    EXPECT_EQ(port.ReadStr(2), "ab");  // "cdef" waits in the port's queue
    pair.send("gh");                   // and "gh" in the device's
    port.setPort(lowerCase(pair.readerName()));
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(pair.queued(), 0u);
    EXPECT_EQ(port.ReadStr(126), "");
    pair.send("ij");
    EXPECT_EQ(port.ReadStr(126), "ij");
}

TEST_F(ScalePortWin32, MappedNameOpensItsDevice) {
    auto mapped = createSerialBackend({{"scale", pair.readerName()}});
    TComPort scale(*mapped);
    scale.setPort("SCALE");
    scale.Open();
    pair.send("E001234");
    EXPECT_EQ(scale.ReadStr(126), "E001234");
}

TEST(ScalePortErrorsWin32, AbsentPortFailsWithError2AndStaysClosed) {
    auto backend = createSerialBackend({});
    TComPort port(*backend);
    for (const char* name : {"COM0", "NOSUCHPORT"}) {
        port.setPort(name);
        const EComPort error = portError([&] { port.Open(); });
        EXPECT_EQ(error.kind(), CE_OpenFailed) << name;
        EXPECT_EQ(error.systemError(), 2) << name;
        EXPECT_STREQ(error.what(), "Unable to open com port (Error: 2)") << name;
        EXPECT_EQ(error.call(), "CreateFileA") << name;
        EXPECT_FALSE(port.Connected()) << name;
    }
}

// Shown on a file: Wine enforces the unshared open there, not on a COM port.
TEST(ScalePortErrorsWin32, SecondOpenerIsRefusedUntilTheFirstDeviceIsDestroyed) {
    wchar_t temp[MAX_PATH];
    wchar_t file[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
    ASSERT_NE(::GetTempFileNameW(temp, L"tvk", 0, file), 0u);
    const std::filesystem::path held(file);
    auto backend = createSerialBackend({{"COM1", held.string()}});
    {
        const auto first = backend->open("COM1");
        const EComPort error = portError([&] { backend->open("COM1"); });
        EXPECT_EQ(error.kind(), CE_OpenFailed);
        EXPECT_EQ(error.systemError(), ERROR_SHARING_VIOLATION);
    }
    EXPECT_NE(backend->open("COM1"), nullptr);
    std::filesystem::remove(held);
}

// --- the device goes away -------------------------------------------------------------------

TEST_F(ScalePortWin32, VanishedDeviceFailsTheReadClosesThePortAndReopensWhenBack) {
    port.Open();
    pair.vanish();
    const EComPort error = portError([&] { port.ReadStr(126); });
    // Wine's code for a line whose pseudo-terminal has gone.
    EXPECT_STREQ(error.what(), "ClearCommError function failed (Error: 21)");
    EXPECT_EQ(error.call(), "ClearCommError");
    EXPECT_FALSE(port.Connected());

    const EComPort absent = portError([&] { port.Open(); });
    EXPECT_STREQ(absent.what(), "Unable to open com port (Error: 2)");
    EXPECT_FALSE(port.Connected());

    pair.comeBack();
    port.Open();
    pair.send("E001234");
    EXPECT_EQ(port.ReadStr(126), "E001234");
}

}  // namespace
}  // namespace tolvek
