// The scale port against real pseudo-terminals: the port opens the slave side as its serial
// device, and the test writes to the master side as the scale would.
#include "scale/com_port.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/line_request_posix.h"
#include "platform/serial_backend.h"
#include "scale/config_stage.h"
#include "support/child_process.h"
#include "support/counting_serial_backend.h"
#include "support/port_error.h"
#include "support/pty_pair.h"
#include "support/row_names.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tolvek {
namespace {

using test::portError;

// The slave's termios and bit rate, read through the master (a master's termios requests
// act on its slave).
termios lineOf(const test::PtyPair& pty) {
    // EXPECT rather than ASSERT, because an ASSERT cannot leave a function that returns a value;
    // after a failed read the caller compares against the zeroed struct.
    termios t{};
    EXPECT_EQ(::tcgetattr(pty.master(), &t), 0);
    return t;
}

// Reads the rate as a plain number, so a rate without a B constant, such as 31250, can be checked
// the same way as 9600.
std::uint32_t rateOf(const test::PtyPair& pty) {
    LineRequest line;
    EXPECT_EQ(getLine(pty.master(), line), 0);
    return line.rate;
}

// Gives each test a fresh pseudo-terminal known as COM1, a backend that counts device calls, and a
// closed port on it. The tests open the port themselves, since several check what happens before
// or during Open.
class ScalePortPosix : public testing::Test {
  protected:
    // The members below are built before this body runs, so the slave path is ready. O_NOCTTY
    // keeps the slave from becoming the controlling terminal of the test process, and O_NONBLOCK
    // keeps the open from waiting.
    ScalePortPosix() {
        // Opened before the port makes the line exclusive; it only counts what waits.
        observer_ = ::open(pty.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    ~ScalePortPosix() override {
        if (observer_ >= 0) {
            ::close(observer_);
        }
    }

    // Bytes the kernel holds for the line that nobody has read yet.
    int waiting() const {
        // A failed FIONREAD leaves -1 here, which cannot be mistaken for an empty line.
        int count = -1;
        ::ioctl(observer_, FIONREAD, &count);
        return count;
    }

    // Writes as the scale would and waits until the line holds the bytes.
    void send(std::string_view bytes) {
        // Taken before the write because earlier bytes may still wait in the kernel. The wait is
        // for the exact sum, so nothing may read the line until send returns.
        const int before = waiting();
        pty.write(bytes);
        ASSERT_TRUE(
            test::waitUntil([&] { return waiting() == before + static_cast<int>(bytes.size()); }));
    }

    // The order of these three matters: the backend needs the slave path and the port needs the
    // backend. Destruction runs the other way, so the port goes while its device and backend still
    // exist.
    test::PtyPair pty;
    test::CountingBackend backend{createSerialBackend({{"COM1", pty.slavePath()}})};
    TComPort port{backend};

  private:
    int observer_ = -1;
};

// --- line settings that reach the device ----------------------------------------------------

struct LineCase {
    TBaudRate baudRate;
    // Counts only with brCustom: br110 with 9600 here gives 110, while brCustom with 31250 gives
    // 31250.
    std::int32_t customBaudRate;
    TParityBits parity;
    TStopBits stopBits;
    std::uint32_t expectedRate;
};

// Takes the parameter through WithParamInterface, because the fixture already derives from
// testing::Test and TestWithParam would bring in a second copy of it.
class LineSettingsOnDevicePosix : public ScalePortPosix,
                                  public testing::WithParamInterface<LineCase> {};

// The settings are stored while the port is closed and reach the device in Open, so this covers
// the whole line as one request.
TEST_P(LineSettingsOnDevicePosix, ReadBackAfterOpen) {
    const LineCase& c = GetParam();
    port.setBaudRate(c.baudRate);
    port.setCustomBaudRate(c.customBaudRate);
    port.Parity().setBits(c.parity);
    port.setStopBits(c.stopBits);
    port.Open();

    EXPECT_EQ(rateOf(pty), c.expectedRate);
    const termios t = lineOf(pty);
    // termios has a single flag for stop bits: clear means one, set means two.
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stopBits == sbTwoStopBits);
    // The pseudo-terminal clears PARENB but keeps the odd and mark/space flags.
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.parity == prOdd || c.parity == prMark);
    // Mark sets both flags, space sets CMSPAR alone and odd sets PARODD alone. Even and none leave
    // both clear, so on this device the two cannot be told apart.
    EXPECT_EQ((t.c_cflag & CMSPAR) != 0, c.parity == prMark || c.parity == prSpace);
    // Raw, no flow control either way, reads return at once.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // Any of these would alter the data: ICRNL turns a carriage return into a line feed, ISTRIP
    // cuts the eighth bit, and IXON swallows the bytes 0x11 and 0x13.
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP), 0u);
    // With OPOST set, the terminal could rewrite output, for example a line feed into carriage
    // return and line feed.
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    // CREAD turns the receiver on; CLOCAL makes the line ignore the modem control signals, so a
    // missing carrier does not count as a hang-up.
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), CREAD | CLOCAL);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

// The rates 14400, 56000, 128000, 256000, 31250 and 250000 have no B constant on Linux and must be
// set as numbers. The rows with a fixed rate carry 9600 as custom rate to show that it is ignored.
INSTANTIATE_TEST_SUITE_P(EveryRate, LineSettingsOnDevicePosix,
                         testing::Values(LineCase{br110, 9600, prNone, sbOneStopBit, 110},
                                         LineCase{br300, 9600, prOdd, sbTwoStopBits, 300},
                                         LineCase{br600, 9600, prEven, sbOneStopBit, 600},
                                         LineCase{br1200, 9600, prMark, sbTwoStopBits, 1200},
                                         LineCase{br2400, 9600, prSpace, sbOneStopBit, 2400},
                                         LineCase{br4800, 9600, prNone, sbTwoStopBits, 4800},
                                         LineCase{br9600, 9600, prNone, sbOneStopBit, 9600},
                                         LineCase{br14400, 9600, prOdd, sbOneStopBit, 14400},
                                         LineCase{br19200, 9600, prNone, sbOneStopBit, 19200},
                                         LineCase{br38400, 9600, prNone, sbOneStopBit, 38400},
                                         LineCase{br56000, 9600, prEven, sbTwoStopBits, 56000},
                                         LineCase{br57600, 9600, prNone, sbOneStopBit, 57600},
                                         LineCase{br115200, 9600, prNone, sbOneStopBit, 115200},
                                         LineCase{br128000, 9600, prMark, sbOneStopBit, 128000},
                                         LineCase{br256000, 9600, prNone, sbTwoStopBits, 256000},
                                         LineCase{brCustom, 9600, prNone, sbOneStopBit, 9600},
                                         LineCase{brCustom, 31250, prSpace, sbOneStopBit, 31250},
                                         LineCase{brCustom, 250000, prNone, sbOneStopBit, 250000}),
                         [](const testing::TestParamInfo<LineCase>& info) {
                             // The prefix keeps the names unique, as GoogleTest demands: br9600
                             // and brCustom with 9600 share rate, parity and stop bits in this
                             // table.
                             const LineCase& c = info.param;
                             return (c.baudRate == brCustom ? "Custom" : "Rate") +
                                    std::to_string(c.expectedRate) + "_" +
                                    test::parityName(c.parity) + "_" +
                                    test::stopBitsName(c.stopBits);
                         });

TEST_F(ScalePortPosix, ChangedSettingOnOpenPortTakesEffectAtOnce) {
    port.Open();
    // Clears the calls made by Open, so that the count below belongs to the two setters alone.
    backend.calls = {};
    port.setBaudRate(br128000);
    port.setStopBits(sbTwoStopBits);
    // Each setter applies the line by itself; two changes are not gathered into one call.
    EXPECT_EQ(backend.calls.applyLine, 2);
    EXPECT_EQ(rateOf(pty), 128000u);
    EXPECT_NE(lineOf(pty).c_cflag & CSTOPB, 0u);
    port.setBaudRate(br9600);  // back from a non-standard rate to a standard one
    EXPECT_EQ(rateOf(pty), 9600u);
    // rateOf gives 9600 however the rate is stored. This looks at the speed code as well, which
    // must be the standard B9600 again.
    const termios t = lineOf(pty);
    EXPECT_EQ(cfgetospeed(&t), B9600);
}

// Configuration lines edited into one another while the port is open, in several orders and
// from several starting lines: a pseudo-terminal never rejects one, and keeps every field it
// can hold (it always carries 8 data bits without parity).
TEST_F(ScalePortPosix, EditedConfigurationLinesNeverFailOnAPseudoTerminal) {
    // The second order, for example, first changes parity alone (n to e), then data bits (8 to 7),
    // then stop bits (2 to 1), then rate, parity and data bits together, and ends on the line it
    // began with.
    const std::vector<std::vector<std::string>> orders = {
        {"mode:com1,2400,e,7,2", "mode:com1,1200,o,8,1", "mode:com1,4800,m,8,1",
         "mode:com1,9600,s,6,2", "mode:com1,4800,n,8,1"},
        {"mode:com1,4800,n,8,2", "mode:com1,4800,e,8,2", "mode:com1,4800,e,7,2",
         "mode:com1,4800,e,7,1", "mode:com1,2400,o,5,1", "mode:com1,4800,n,8,2"},
        {"mode:com1,9600,m,5,1", "mode:com1,9600,s,5,1", "mode:com1,1200,n,7,2",
         "mode:com1,1200,o,7,2", "mode:com1,2400,e,8,1"},
    };
    for (const auto& lines : orders) {
        SCOPED_TRACE("starting with " + lines.front());
        // Closing first means that the first line of each order is stored in a closed port and
        // applied by Open, while the later ones change an open port.
        port.Close();
        bool opened = false;
        for (const std::string& text : lines) {
            SCOPED_TRACE(text);
            const PortSettings settings = cutPortSettings(text);
            EXPECT_NO_THROW(applyPortSettings(settings, {}, port));
            if (!opened) {
                EXPECT_NO_THROW(port.Open());
                opened = true;
            }
            // The expected flags come from the parsed text: "9600,s,6,2" must give 9600, CSTOPB
            // set, PARODD clear and CMSPAR set.
            const TParityBits parity = parityFromText(settings.parity);
            const termios t = lineOf(pty);
            EXPECT_EQ(rateOf(pty), baudRateValue(baudRateFromText(settings.baud), 9600));
            EXPECT_EQ((t.c_cflag & CSTOPB) != 0, settings.stopBits == "2");
            EXPECT_EQ((t.c_cflag & PARODD) != 0, parity == prOdd || parity == prMark);
            EXPECT_EQ((t.c_cflag & CMSPAR) != 0, parity == prMark || parity == prSpace);
        }
    }
}

// --- reads ----------------------------------------------------------------------------------

TEST_F(ScalePortPosix, NothingReceivedGivesEmptyText) {
    port.Open();
    // An open port with nothing waiting is no error, whereas the same call on a closed port
    // throws.
    EXPECT_EQ(port.ReadStr(126), "");
}

TEST_F(ScalePortPosix, ReadTakesTheOldestAndLeavesTheRest) {
    port.Open();
    std::string bytes;
    for (int i = 0; i < 200; ++i) {
        bytes += static_cast<char>('A' + i % 26);
    }
    send(bytes);
    EXPECT_EQ(port.ReadStr(126), bytes.substr(0, 126));
    // 74 of the 200 bytes are left, fewer than asked for, and come back as they are. They start
    // with 'W', since 126 % 26 is 22.
    EXPECT_EQ(port.ReadStr(126), bytes.substr(126));
    EXPECT_EQ(port.ReadStr(126), "");
}

TEST_F(ScalePortPosix, EveryByteValueArrivesUnchanged) {
    port.Open();
    std::string bytes;
    // The range includes the bytes a terminal in its usual mode would act on, such as 0x03, 0x04,
    // 0x11 and 0x13, and the zero byte, which must not end the text.
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    send(bytes);
    // Asks for more than the 256 bytes sent, so an added byte would show up as well as a lost one.
    EXPECT_EQ(port.ReadStr(1000), bytes);
}

TEST_F(ScalePortPosix, CountOfZeroOrLessReadsNothing) {
    EXPECT_EQ(port.ReadStr(0), "");  // not even "Port Not Open"
    port.Open();
    // With bytes waiting, the empty results below can come only from the count. The last read then
    // shows that those calls took nothing.
    send("E001234");
    backend.calls = {};
    EXPECT_EQ(port.ReadStr(0), "");
    EXPECT_EQ(port.ReadStr(-5), "");
    EXPECT_EQ(backend.calls.total(), 0);
    EXPECT_EQ(port.ReadStr(126), "E001234");
}

// Steps by 7 modulo the prime 251, so the values repeat only after 251 bytes and a shifted or
// missing piece shows up in a comparison. The seed sets the first byte: 1 gives 1, 8, 15 and 2
// gives 2, 9, 16.
std::string pattern(std::size_t size, int seed) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
        bytes += static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) % 251);
    }
    return bytes;
}

TEST_F(ScalePortPosix, FullQueueKeepsTheOldestAndLosesTheNewest) {
    port.Open();
    // More than the port's queue holds: the first read keeps 1024 of the 1500 bytes and drops the
    // newest 476, then hands out 100.
    const std::string first = pattern(1500, 1);
    send(first);
    EXPECT_EQ(port.ReadStr(100), first.substr(0, 100));
    // 924 bytes wait; of the next 300 only 100 fit in the 1024-byte queue.
    const std::string second = pattern(300, 2);
    send(second);
    EXPECT_EQ(port.ReadStr(5000), first.substr(100, 924) + second.substr(0, 100));
    // Shows that the dropped bytes are gone rather than late, as they would otherwise come before
    // this text.
    send("after");
    EXPECT_EQ(port.ReadStr(5000), "after");
}

// --- change rules ---------------------------------------------------------------------------

TEST_F(ScalePortPosix, EqualValuesMakeNoDeviceCall) {
    // No setting is changed first, so the values below must equal those of a new port. A changed
    // default would make its setter reach the device and fail the count.
    port.Open();
    backend.calls = {};
    port.setPort("COM1");
    port.setBaudRate(br4800);
    port.setCustomBaudRate(9600);
    port.Parity().setBits(prNone);
    port.Parity().setCheck(false);
    port.setStopBits(sbOneStopBit);
    port.setDataBits(dbEight);
    port.setDiscardNull(false);
    port.FlowControl().setControlDTR(dtrDisable);
    port.FlowControl().setControlRTS(rtsDisable);
    port.FlowControl().setXonXoffIn(false);
    port.Timeouts().setReadInterval(-1);
    port.Buffer().setInputSize(1024);
    // Asking an open port to open again, by either way, is also a request for the state it already
    // has.
    port.setConnected(true);
    port.Open();
    EXPECT_EQ(backend.calls.total(), 0);
    EXPECT_TRUE(port.Connected());
}

TEST_F(ScalePortPosix, ChangedValueOnClosedPortIsOnlyStored) {
    port.setBaudRate(br9600);
    port.Parity().setBits(prOdd);
    // Needs no reset of the counts, because the fixture makes no call through the backend.
    EXPECT_EQ(backend.calls.total(), 0);
    port.Open();
    EXPECT_EQ(rateOf(pty), 9600u);
    EXPECT_NE(lineOf(pty).c_cflag & PARODD, 0u);
}

TEST_F(ScalePortPosix, RenamedPortReopensAndLosesUnreadBytes) {
    port.Open();
    send("abcdef");
    EXPECT_EQ(port.ReadStr(2), "ab");  // "cdef" waits in the port's queue
    send("gh");                        // and "gh" in the kernel's
    backend.calls = {};
    // Names are compared by exact spelling, so "com1" is a change from "COM1" although both lead
    // to the same device. The port therefore closes and opens again, and neither "cdef" nor "gh"
    // survives.
    port.setPort("com1");
    EXPECT_EQ(port.Port(), "com1");
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(backend.calls.purge, 1);
    EXPECT_EQ(backend.calls.open, 1);
    EXPECT_EQ(port.ReadStr(126), "");
    send("ij");
    EXPECT_EQ(port.ReadStr(126), "ij");
}

// --- errors ---------------------------------------------------------------------------------

TEST(ScalePortErrorsPosix, NoDeviceBehindTheNameFailsWithError2) {
    test::TempDir dir;
    auto backend = createSerialBackend({{"COM1", dir.file("absent")}});
    TComPort port(*backend);
    // A name mapped to a missing device fails in the open; a name that maps to nothing makes
    // no call at all.
    const struct {
        const char* name;
        const char* call;
    } cases[] = {{"COM1", "open"}, {"LPT1", ""}, {"COM0", ""}, {"scale", ""}};
    // One port serves all rows: each failed Open leaves it closed, so the next setPort merely
    // stores the name.
    for (const auto& [name, call] : cases) {
        port.setPort(name);
        const EComPort error = portError([&] { port.Open(); });
        EXPECT_EQ(error.kind(), CE_OpenFailed) << name;
        // 2 is ENOENT. Names that map to nothing report the same number, so only call() tells the
        // two situations apart.
        EXPECT_EQ(error.systemError(), 2) << name;
        EXPECT_STREQ(error.what(), "Unable to open com port (Error: 2)") << name;
        EXPECT_EQ(error.call(), call) << name;
        EXPECT_FALSE(port.Connected()) << name;
    }
}

TEST_F(ScalePortPosix, ReadOnClosedPortFailsWithPortNotOpen) {
    const EComPort error = portError([&] { port.ReadStr(126); });
    EXPECT_EQ(error.kind(), CEPortNotOpen);
    // No system call failed here, so there is no error number, and the message carries no "(Error:
    // n)" part.
    EXPECT_EQ(error.systemError(), -1);
    EXPECT_STREQ(error.what(), "Port Not Open");
}

TEST_F(ScalePortPosix, SecondOpenerFailsUntilTheFirstLetsGo) {
    // A flock lock belongs to one open of the file, not to the process, so two ports in the same
    // process shut each other out too.
    auto otherBackend = createSerialBackend({{"COM1", pty.slavePath()}});
    {
        TComPort first(*otherBackend);
        first.Open();

        const EComPort error = portError([&] { port.Open(); });
        EXPECT_EQ(error.kind(), CE_OpenFailed);
        EXPECT_GT(error.systemError(), 0);
        EXPECT_EQ(error.call(), "flock");
        EXPECT_FALSE(port.Connected());

        // Another process fares no better.
        const test::ChildOutcome other = test::runInChild([&](std::string& report) {
            // The child reports through its exit code and text, as a failed expectation inside it
            // would not reach the parent: 0 means the open was refused as expected.
            try {
                createSerialBackend({{"COM1", pty.slavePath()}})->open("COM1");
                report = "the open passed";
            } catch (const EComPort& e) {
                if (e.kind() == CE_OpenFailed && e.systemError() > 0) {
                    return 0;
                }
                report = std::string("wrong error: ") + e.what();
            }
            return 1;
        });
        EXPECT_EQ(other.exitCode, 0) << other.report;
    }  // destroying the first port releases the device
    port.Open();
    EXPECT_TRUE(port.Connected());
}

// On a pseudo-terminal the lock alone guards the line: its exclusive mark would outlive a
// killed holder while the master stays open, and refuse every later opener but root (EBUSY).
// Root passes that mark by, so this runs as an unprivileged user.
TEST(ScalePortExclusivePosix, OnAPseudoTerminalTheLockHoldsAndDiesWithAKilledHolder) {
    // Everything runs in a child because giving up privileges would otherwise affect the tests
    // that follow in this process.
    const test::ChildOutcome outcome = test::runInChild([](std::string& report) {
        test::becomeUnprivileged();
        test::PtyPair pty;  // created by the unprivileged user, so it may open the slave
        auto backend = createSerialBackend({{"COM1", pty.slavePath()}});
        TComPort first(*backend);
        TComPort second(*backend);
        first.Open();
        try {
            second.Open();
            report = "the second open passed";
            return 1;
        } catch (const EComPort& e) {
            // EWOULDBLOCK is what a non-blocking flock gives when the lock is held. Asking for it
            // exactly rules out EBUSY, the answer of the exclusive mark.
            if (e.kind() != CE_OpenFailed || e.systemError() != EWOULDBLOCK) {
                report = std::string("wrong error on the second open: ") + e.what();
                return 1;
            }
        }
        // Must come before the fork, or this process's own lock would refuse the holder.
        first.Close();

        // A holder in another process, killed while it holds the port.
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            report = "pipe2 failed";
            return 1;
        }
        const pid_t holder = ::fork();
        if (holder == 0) {
            // After sending its byte the holder sleeps until SIGKILL. No destructor runs then, so
            // the lock can be released only by the kernel closing the dead process's descriptors.
            try {
                auto own = createSerialBackend({{"COM1", pty.slavePath()}});
                TComPort held(*own);
                held.Open();
                (void)!::write(ready[1], "x", 1);
                ::pause();
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(ready[1]);
        char byte = 0;
        // Waits until the holder has the port. If the holder exits without writing, the read sees
        // the end of the pipe and returns 0, because the parent has closed its own write end.
        const bool holding = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        if (!holding) {
            report = "the holder could not open the port";
            return 1;
        }
        // waitpid has already seen the holder dead, so its descriptors are closed before this open
        // tries the lock.
        second.Open();  // a failure here is reported as an unexpected exception
        return 0;
    });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
}

TEST_F(ScalePortPosix, RejectedSettingOnOpenPortLeavesItOpenWithItsLine) {
    port.Open();
    const termios before = lineOf(pty);
    // termios cannot express one and a half stop bits, so the request is refused with EINVAL,
    // which is 22.
    const EComPort error = portError([&] { port.setStopBits(sbOne5StopBits); });
    EXPECT_EQ(error.kind(), CE_SetStateFailed);
    EXPECT_STREQ(error.what(), "SetCommState function failed (Error: 22)");
    EXPECT_EQ(error.call(), "TCSETS2");
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(port.StopBits(), sbOne5StopBits);  // the rejected value stays stored
    EXPECT_EQ(lineOf(pty).c_cflag, before.c_cflag);
    // 4800 is the rate of a new port; the refused request must not disturb it.
    EXPECT_EQ(rateOf(pty), 4800u);

    backend.calls = {};
    port.setStopBits(sbOne5StopBits);  // equal now: nothing happens, no second report
    EXPECT_EQ(backend.calls.total(), 0);
    send("E001234");
    EXPECT_EQ(port.ReadStr(126), "E001234");
}

TEST_F(ScalePortPosix, RejectedLineAtOpenLeavesThePortClosedAndTheDeviceFree) {
    // A closed port stores this value without complaint; the refusal comes when Open applies the
    // line.
    port.setStopBits(sbOne5StopBits);
    const EComPort error = portError([&] { port.Open(); });
    EXPECT_EQ(error.kind(), CE_SetStateFailed);
    EXPECT_FALSE(port.Connected());
    port.setStopBits(sbTwoStopBits);
    // Succeeds only if the failed Open let go of the device; a lock left behind would refuse this
    // one.
    port.Open();
    EXPECT_TRUE(port.Connected());
}

TEST_F(ScalePortPosix, FailedModemStatusReadLeavesThePortOpenAndUsable) {
    // Makes the backend report EPERM, which is 1, for the modem status. Open throws, yet the port
    // counts as connected afterwards.
    backend.modemStatusError = EPERM;
    const EComPort error = portError([&] { port.Open(); });
    EXPECT_STREQ(error.what(), "GetCommModemStatus function failed (Error: 1)");
    EXPECT_TRUE(port.Connected());
    backend.calls = {};
    // The injected error is still set, but an already open port makes no device call, so it does
    // not appear again.
    port.Open();
    EXPECT_EQ(backend.calls.total(), 0);
    send("E001234");
    EXPECT_EQ(port.ReadStr(126), "E001234");
}

// --- the device goes away -------------------------------------------------------------------

TEST(ScalePortUnplugPosix, ReadFailsThePortClosesAndReopensWhenTheDeviceIsBack) {
    test::TempDir dir;
    // The backend is given the link, not the slave itself, so the name can later be pointed at
    // another device, as happens when an adapter is plugged in again.
    const std::string link = dir.file("scale");
    test::PtyPair unplugged;
    std::filesystem::create_symlink(unplugged.slavePath(), link);
    auto backend = createSerialBackend({{"COM1", link}});
    TComPort port(*backend);
    port.Open();

    unplugged.closeMaster();  // hangs the line up, as a pulled USB adapter does
    const EComPort error = portError([&] { port.ReadStr(126); });
    EXPECT_EQ(error.kind(), CE_ReadFailed);
    EXPECT_STREQ(error.what(), "ReadFile function failed (Error: 5)");
    EXPECT_EQ(error.call(), "poll");  // the empty read's poll finds the line hung up
    EXPECT_FALSE(port.Connected());

    // The failed read has closed the port, so this is a real attempt to open; the link still leads
    // to the hung-up line.
    EXPECT_EQ(portError([&] { port.Open(); }).kind(), CE_OpenFailed);  // nobody answers yet

    test::PtyPair pluggedIn;
    std::filesystem::remove(link);
    std::filesystem::create_symlink(pluggedIn.slavePath(), link);
    // The same port and backend are used again: the link is followed anew at each open and now
    // leads to the second pseudo-terminal.
    port.Open();
    ASSERT_TRUE(port.Connected());
    pluggedIn.write("E001234");
    std::string received;
    EXPECT_TRUE(test::waitUntil([&] {
        // Collects the pieces, since a read may come before all seven bytes have arrived.
        received += port.ReadStr(126);
        return received.size() >= 7;
    }));
    EXPECT_EQ(received, "E001234");
}

TEST_F(ScalePortPosix, ClosingAPortWhoseDeviceHasGoneReleasesIt) {
    port.Open();
    // No read comes between the hang-up and Close, so Close is the port's first call on the dead
    // line and must cope with it without throwing.
    pty.closeMaster();
    EXPECT_NO_THROW(port.Close());
    EXPECT_FALSE(port.Connected());
}

}  // namespace
}  // namespace tolvek
