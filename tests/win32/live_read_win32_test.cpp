// Reading as bytes arrive on the real Win32 serial device under Wine: the port hands its
// arrival event to the watch when it opens, the event is set once a byte arrives (and not
// before), the read then gives every byte in order, and the event is waited on again; a
// device that vanishes under the waiting read fails the read and closes the port.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/win32/serial_device_win32.h"
#include "scale/arrival_watch.h"
#include "scale/com_port.h"
#include "support/port_error.h"
#include "win32/wine_com_pair_win32.h"

namespace tolvek {
namespace {

// Records what the port tells the window layer.
struct RecordedWatch : ArrivalWatch {
    void watch(std::intptr_t handle) override {
        event = reinterpret_cast<HANDLE>(handle);
        ++watches;
    }
    void unwatch() override {
        event = nullptr;
        ++unwatches;
    }
    bool set(DWORD milliseconds) const {
        return ::WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0;
    }
    HANDLE event = nullptr;
    int watches = 0;
    int unwatches = 0;
};

constexpr DWORD kDeadline = 10000;

class LiveRead : public testing::Test {
  protected:
    LiveRead() {
        port.setPort(pair.readerName());
        port.setArrivalWatch(&watch);
    }

    test::WineComPair pair;
    std::unique_ptr<SerialBackend> backend = createSerialBackend({});
    RecordedWatch watch;  // outlives the port
    TComPort port{*backend};
};

TEST_F(LiveRead, TheEventIsSetWhenBytesArriveAndTheReadGivesThemAllInOrder) {
    port.Open();
    ASSERT_EQ(watch.watches, 1);
    ASSERT_NE(watch.event, nullptr);
    EXPECT_FALSE(watch.set(0));  // nothing has come: the waiting read still waits
    EXPECT_EQ(port.ReadArrived(), "");
    EXPECT_FALSE(watch.set(0));

    // What the waiting read took and what is queued behind it, in order, until all is read.
    const auto readAll = [&](std::size_t count) {
        std::string all;
        test::waitUntil([&] {
            if (watch.set(0)) {
                all += port.ReadArrived();
            }
            return all.size() >= count;
        });
        return all;
    };
    pair.write("E001250\r\n");
    ASSERT_TRUE(watch.set(kDeadline));
    EXPECT_EQ(readAll(9), "E001250\r\n");
    EXPECT_FALSE(watch.set(0));  // waiting for the next arrival
    EXPECT_EQ(port.ReadArrived(), "");

    pair.write("E0013");
    pair.write("50\r\n");
    EXPECT_EQ(readAll(9), "E001350\r\n");

    port.Close();  // ends the waiting read
    EXPECT_EQ(watch.unwatches, 1);
    EXPECT_EQ(watch.event, nullptr);
    port.Open();
    EXPECT_EQ(watch.watches, 2);
}

TEST_F(LiveRead, AVanishedDeviceFailsTheReadAndClosesThePort) {
    port.Open();
    pair.vanish();
    // Either the waiting read ends with the line's failure, or the read finds it.
    watch.set(kDeadline);
    const EComPort error = test::portError([&] { port.ReadArrived(); });
    EXPECT_EQ(error.kind(), CE_ReadFailed) << error.what();
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(watch.unwatches, 1);

    pair.comeBack();
    port.Open();
    pair.write("E000042\r\n");
    ASSERT_TRUE(watch.set(kDeadline));
    std::string all;
    test::waitUntil([&] {
        all += port.ReadArrived();
        return all.size() >= 9;
    });
    EXPECT_EQ(all, "E000042\r\n");
}

}  // namespace
}  // namespace tolvek
