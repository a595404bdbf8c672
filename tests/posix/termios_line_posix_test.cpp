/*
 * Checks how serial line settings turn into one request of flag words, control characters and a
 * numeric rate, and what happens when a device does not keep all of it. Building a request and
 * rejecting settings are tested as plain functions. Applying a whole line runs against an
 * in-memory device whose set reports success even when it drops flags, so a loss shows only when
 * the line is read back through get. A loss that is not tolerated must then end in a second
 * request that carries the earlier line.
 */
#include "platform/posix/termios_line_posix.h"

#include <termios.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/row_names.h"

namespace tolvek {
namespace {

struct FrameCase {
    TDataBits dataBits;
    TParityBits parity;
    TStopBits stopBits;
    std::uint32_t expectedFrameFlags;  // CSIZE, PARENB, PARODD, CMSPAR, CSTOPB
};

class BuiltFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(BuiltFrame, DataBitsParityAndStopBits) {
    const FrameCase& c = GetParam();
    LineSettings line;
    line.dataBits = c.dataBits;
    line.parity = c.parity;
    line.stopBits = c.stopBits;
    // The mask leaves out CREAD and CLOCAL, so a row states its frame bits alone.
    EXPECT_EQ(buildLineRequest(line).cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB),
              c.expectedFrameFlags);
}

// Mark and space parity both need CMSPAR; PARODD tells them apart, set for mark and clear for
// space.
INSTANTIATE_TEST_SUITE_P(
    Frames, BuiltFrame,
    testing::Values(FrameCase{dbEight, prNone, sbOneStopBit, CS8},
                    FrameCase{dbSeven, prEven, sbOneStopBit, CS7 | PARENB},
                    FrameCase{dbSix, prOdd, sbTwoStopBits, CS6 | PARENB | PARODD | CSTOPB},
                    FrameCase{dbFive, prMark, sbOneStopBit, CS5 | PARENB | PARODD | CMSPAR},
                    FrameCase{dbEight, prSpace, sbTwoStopBits, CS8 | PARENB | CMSPAR | CSTOPB}),
    [](const testing::TestParamInfo<FrameCase>& info) {
        const FrameCase& c = info.param;
        // The + 5 gives the right name as long as the enumerators count up from dbFive as 0:
        // dbEight is then 3 and prints as 8Bits.
        return std::to_string(c.dataBits + 5) + "Bits_" + test::parityName(c.parity) + "_" +
               test::stopBitsName(c.stopBits);
    });

// Default settings mean 4800 baud with 8 data bits, no parity and one stop bit. The flag words are
// compared whole, so a stray bit fails too.
TEST(BuiltLine, IsRawWithNoFlowControlAndReturnsAtOnce) {
    const LineRequest t = buildLineRequest(LineSettings{});
    EXPECT_EQ(t.lflag, 0u);
    EXPECT_EQ(t.iflag, 0u);
    EXPECT_EQ(t.oflag, 0u);
    EXPECT_EQ(t.cflag, CS8 | CREAD | CLOCAL);
    // With VMIN and VTIME both 0, a read returns at once with whatever has arrived, even nothing.
    EXPECT_EQ(t.cc[VMIN], 0);
    EXPECT_EQ(t.cc[VTIME], 0);
    // The start and stop characters are filled in although IXON and IXOFF are off.
    EXPECT_EQ(t.cc[VSTART], 17);
    EXPECT_EQ(t.cc[VSTOP], 19);
    EXPECT_EQ(t.rate, 4800u);
}

TEST(BuiltLine, ParityCheckTurnsOnInputChecking) {
    LineSettings line;
    line.parityCheck = true;
    // INPCK must stand alone: IGNPAR would discard a byte with bad parity and PARMRK would put
    // marker bytes before it.
    EXPECT_EQ(buildLineRequest(line).iflag & (INPCK | IGNPAR | PARMRK), INPCK);
}

// The result is an errno value, 0 for a line that can be set. Stop bits go back to one before the
// rate changes, so each EINVAL has a single cause.
TEST(LineRejection, OneAndAHalfStopBitsAndRateZeroDoNotExistHere) {
    LineSettings line;
    EXPECT_EQ(lineRejection(line), 0);
    line.stopBits = sbOne5StopBits;
    EXPECT_EQ(lineRejection(line), EINVAL);
    line.stopBits = sbOneStopBit;
    line.baudRate = 0;
    EXPECT_EQ(lineRejection(line), EINVAL);
    // The cast wraps to 4294957696, so a negative rate arrives as a huge one and has to be refused
    // as well.
    line.baudRate = static_cast<std::uint32_t>(-9600);  // a negative custom rate
    EXPECT_EQ(lineRejection(line), EINVAL);
}

// A device that keeps what it is sent, except the fields `drop` takes away, and records every
// request. It starts with a cooked line left behind by some earlier user.
class RecordingDevice final : public LineDevice {
  public:
    explicit RecordingDevice(bool pseudoTerminal, std::uint32_t dropCflags = 0)
        : pseudoTerminal_(pseudoTerminal), dropCflags_(dropCflags) {
        // These values differ from a raw line in each flag word, so leftovers would show in a
        // later request.
        held_.iflag = ICRNL | IXON;
        held_.oflag = OPOST | ONLCR;
        held_.cflag = CS7 | PARENB | HUPCL | CREAD;
        held_.lflag = ICANON | ECHO | ISIG;
        held_.cc[VMIN] = 1;
        held_.rate = 9600;
    }
    int get(LineRequest& line) override {
        line = held_;
        return 0;
    }
    int set(const LineRequest& line) override {
        // Logged before anything is dropped: requests holds what was asked for, held_ what the
        // device kept.
        requests.push_back(line);
        held_ = line;
        held_.cflag &= ~dropCflags_;
        // Cleared size bits would read as CS5, which is 0 on Linux, so the device falls back to 8
        // bits: asked for CS7, it holds CS8.
        if ((dropCflags_ & CSIZE) != 0) {
            held_.cflag |= CS8;
        }
        return 0;
    }
    bool pseudoTerminal() const override { return pseudoTerminal_; }
    const LineRequest& held() const { return held_; }

    std::vector<LineRequest> requests;

  private:
    bool pseudoTerminal_;
    std::uint32_t dropCflags_;
    LineRequest held_;
};

// Size, parity and stop bits all differ from the defaults, so dropping any one of them changes the
// line.
LineSettings sevenBitsEvenTwoStops() {
    LineSettings line;
    line.baudRate = 2400;
    line.dataBits = dbSeven;
    line.parity = prEven;
    line.stopBits = sbTwoStopBits;
    return line;
}

TEST(WholeLine, OneRequestCarriesEverySettingWhateverTheDeviceHeldBefore) {
    RecordingDevice cooked(false);
    applyWholeLine(cooked, sevenBitsEvenTwoStops());
    ASSERT_EQ(cooked.requests.size(), 1u);
    // HUPCL from the cooked line must not survive into the request.
    EXPECT_EQ(cooked.requests.front(), buildLineRequest(sevenBitsEvenTwoStops()));

    // The same settings after other lines: the same bytes.
    RecordingDevice used(false);
    LineSettings other;
    other.parity = prMark;
    other.dataBits = dbFive;
    applyWholeLine(used, other);
    applyWholeLine(used, sevenBitsEvenTwoStops());
    EXPECT_EQ(used.requests.back(), cooked.requests.front());
}

// A pseudo-terminal is forgiven for lost data bits and parity, but not for lost stop bits.
TEST(WholeLine, FieldsTheDeviceDropsAreARejectionAndThePreviousLineComesBack) {
    const struct {
        const char* what;
        bool pseudoTerminal;
        std::uint32_t dropped;
        bool rejected;
    } cases[] = {
        {"adapter without 7 data bits", false, CSIZE, true},
        {"adapter without parity", false, PARENB, true},
        {"adapter without two stop bits", false, CSTOPB, true},
        {"pseudo-terminal forcing 8 bits without parity", true, CSIZE | PARENB, false},
        {"pseudo-terminal dropping stop bits", true, CSTOPB, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDevice device(c.pseudoTerminal, c.dropped);
        LineRequest before;
        device.get(before);
        if (!c.rejected) {
            EXPECT_NO_THROW(applyWholeLine(device, sevenBitsEvenTwoStops()));
            EXPECT_EQ(device.requests.size(), 1u);
            continue;
        }
        try {
            applyWholeLine(device, sevenBitsEvenTwoStops());
            ADD_FAILURE() << "no rejection";
        } catch (const EComPort& error) {
            // The device's set returned 0, so error 22 (EINVAL) comes from the comparison and not
            // from a failed call.
            EXPECT_EQ(error.kind(), CE_SetStateFailed);
            EXPECT_EQ(error.message(), "SetCommState function failed (Error: 22)");
        }
        ASSERT_EQ(device.requests.size(), 2u);
        // Compares the request, not the held line, because the device drops the same fields from
        // the restoring request too.
        EXPECT_EQ(device.requests.back(), before);
    }
}

}  // namespace
}  // namespace tolvek
