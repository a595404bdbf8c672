// A scale on the network: a --port mapping whose device is "tcp://HOST:PORT" opens a TCP
// connection that the scale port uses as its serial device, against a real listening socket
// on loopback made here. The same cases run against both OS layers.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_backend.h"
#include "scale/com_port.h"
#include "shared/os_layer.h"
#include "support/port_error.h"
#include "support/row_names.h"
#include "support/tcp_peer.h"
#include "support/wait_until.h"

namespace tolvek {
namespace {

using namespace std::chrono_literals;

std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// A port error and whether it said that the device has gone away.
struct Raised {
    EComPort error;
    bool gone;
};

// Repeats `action` until it raises a port error, within a deadline.
template <typename Action>
std::optional<Raised> raisedWithin(Action action) {
    std::optional<Raised> raised;
    test::waitUntil([&] {
        try {
            action();
        } catch (const EComPortDeviceGone& error) {
            raised = Raised{error, true};
        } catch (const EComPort& error) {
            raised = Raised{error, false};
        }
        return raised.has_value();
    });
    return raised;
}

class TcpScale : public testing::Test {
  protected:
    TcpScale() { port.setPort("COM1"); }

    // What the port reads within a deadline, until `count` bytes have come.
    std::string readThrough(std::size_t count) {
        std::string got;
        test::waitUntil([&] {
            got += port.ReadStr(1024);
            return got.size() >= count;
        });
        return got;
    }

    test::TcpListener listener;
    std::unique_ptr<SerialBackend> backend = createSerialBackend({{"COM1", listener.device()}});
    TComPort port{*backend};
};

TEST_F(TcpScale, OpenConnectsAndEveryByteValueThePeerSendsIsRead) {
    port.Open();
    test::TcpPeer scale = listener.accept();
    EXPECT_EQ(port.ReadStr(126), "");  // nothing sent yet: an empty read, at once
    scale.send(allByteValues());
    EXPECT_EQ(readThrough(256), allByteValues());
}

TEST_F(TcpScale, EveryByteValueWrittenArrivesAtThePeer) {
    const auto device = backend->open("COM1");
    test::TcpPeer scale = listener.accept();
    const std::string bytes = allByteValues();
    std::size_t taken = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        taken += device->writeAvailable(std::span<const char>(bytes).subspan(taken));
        return taken == bytes.size();
    }));
    EXPECT_EQ(scale.receive(bytes.size()), bytes);
}

TEST_F(TcpScale, PeerClosingFailsTheReadClosesThePortAndTheNextOpenReconnects) {
    port.Open();
    listener.accept().close();
    const auto raised = raisedWithin([&] { port.ReadStr(126); });
    ASSERT_TRUE(raised);
    EXPECT_TRUE(raised->gone);
    EXPECT_EQ(raised->error.kind(), CE_ReadFailed);
    EXPECT_EQ(raised->error.systemError(), test::osLayer().connectionReset);
    EXPECT_EQ(raised->error.call(), "recv");
    EXPECT_FALSE(port.Connected());

    port.Open();
    test::TcpPeer scale = listener.accept();
    scale.send("E001234\r\n");
    EXPECT_EQ(readThrough(9), "E001234\r\n");
}

TEST_F(TcpScale, WritingToAPeerThatClosedRaisesTheGoneError) {
    const auto device = backend->open("COM1");
    listener.accept().close();
    const std::string bytes = "P\r\n";
    const auto raised = raisedWithin([&] { device->writeAvailable(bytes); });
    ASSERT_TRUE(raised);
    EXPECT_TRUE(raised->gone) << raised->error.what();
    EXPECT_EQ(raised->error.kind(), CE_WriteFailed);
    EXPECT_EQ(raised->error.call(), "send");
}

TEST_F(TcpScale, AFullSendBufferTakesFewerBytesInsteadOfWaiting) {
    const auto device = backend->open("COM1");
    test::TcpPeer scale = listener.accept();  // and never reads
    const std::string block(64 * 1024, 'x');
    std::size_t taken = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        taken = device->writeAvailable(block);
        return taken < block.size();
    }));
    EXPECT_LT(taken, block.size());
}

// The port drops what the device still holds once its queue is full, and a purge drops it at
// close: both receive what had arrived and keep nothing of it.
TEST_F(TcpScale, DiscardDropsWhatHasArrivedAndLaterBytesAreRead) {
    const auto device = backend->open("COM1");
    test::TcpPeer scale = listener.accept();
    scale.send("abc");  // one segment on loopback: once "a" is read, "bc" has arrived too
    char first = 0;
    ASSERT_TRUE(test::waitUntil([&] { return device->readAvailable({&first, 1}) == 1; }));
    EXPECT_EQ(first, 'a');
    device->discardInput();
    scale.send("d");
    std::string got;
    char bytes[16];
    test::waitUntil([&] {
        got.append(bytes, device->readAvailable(bytes));
        return !got.empty();
    });
    EXPECT_EQ(got, "d");
}

// No line setting applies to a network scale; the queue sizes are still checked.
TEST_F(TcpScale, LineSettingsChangeNothingAndQueueSizesAreChecked) {
    port.setBaudRate(br9600);
    port.Open();
    test::TcpPeer scale = listener.accept();
    port.setBaudRate(br19200);
    port.setStopBits(sbTwoStopBits);
    port.Parity().setBits(prEven);
    const EComPort error = test::portError([&] { port.Buffer().setInputSize(0); });
    EXPECT_EQ(error.kind(), CE_SetupComFailed);
    EXPECT_EQ(error.call(), "setQueueSizes");
    EXPECT_TRUE(port.Connected());
    scale.send("E000500\r\n");
    EXPECT_EQ(readThrough(9), "E000500\r\n");
}

TEST(TcpScaleOpen, ARefusedConnectionFailsWithTheRefusalOfConnect) {
    const auto backend = createSerialBackend({{"COM1", test::refusingDevice()}});
    TComPort port(*backend);
    port.setPort("COM1");
    const EComPort error = test::portError([&] { port.Open(); });
    EXPECT_EQ(error.kind(), CE_OpenFailed);
    EXPECT_EQ(error.systemError(), test::osLayer().connectionRefused);
    EXPECT_EQ(error.call(), "connect");
    EXPECT_FALSE(port.Connected());
}

// A listener whose accept queue is full leaves the next connection unanswered.
TEST(TcpScaleOpen, AnUnansweredConnectionFailsWithinTheBoundWithATimeout) {
    test::TcpListener listener(0);
    test::tcp::socket filler(listener.io());
    filler.connect({test::asio::ip::address_v4::loopback(), listener.port()});
    const auto backend = createSerialBackend({{"COM1", listener.device()}});
    const auto start = std::chrono::steady_clock::now();
    const EComPort error = test::portError([&] { backend->open("COM1"); });
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error.kind(), CE_OpenFailed);
    EXPECT_EQ(error.systemError(), test::osLayer().connectionTimedOut);
    EXPECT_EQ(error.call(), "connect");
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 3s);
}

// A port name written in full as an address (as only the settings file's device can be: the
// configuration file's four columns cannot hold one) connects as a mapping's device does.
TEST(TcpScaleOpen, APortNameWrittenAsAnAddressConnects) {
    test::TcpListener listener;
    const auto backend = createSerialBackend({});
    const auto device = backend->open(listener.device());
    EXPECT_TRUE(test::waitUntil([&] { return listener.connectionWaiting(); }));
}

struct MalformedRow {
    const char* name;
    const char* device;
};

class TcpScaleMalformed : public testing::TestWithParam<MalformedRow> {};

TEST_P(TcpScaleMalformed, FailsToOpenWithError2AsAnAbsentDevice) {
    const auto backend = createSerialBackend({{"COM1", GetParam().device}});
    const EComPort error = test::portError([&] { backend->open("COM1"); });
    EXPECT_EQ(error.kind(), CE_OpenFailed);
    EXPECT_EQ(error.systemError(), 2);
    EXPECT_STREQ(error.what(), "Unable to open com port (Error: 2)");
}

INSTANTIATE_TEST_SUITE_P(Rows, TcpScaleMalformed,
                         testing::Values(MalformedRow{"NoPort", "tcp://127.0.0.1"},
                                         MalformedRow{"PortZero", "tcp://127.0.0.1:0"},
                                         MalformedRow{"PortAboveRange", "tcp://127.0.0.1:70000"},
                                         MalformedRow{"NoHost", "tcp://:4001"}),
                         test::RowName{});

}  // namespace
}  // namespace tolvek
