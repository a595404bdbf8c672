/*
 * Builds a termios from line settings on top of an earlier, cooked one, and checks that the result
 * is raw, has the right frame and keeps none of the old modes that would alter the data. Since the
 * earlier structure is an input here, the tests look as much for bits that must be cleared as for
 * bits that must be set. Settings the platform cannot express are checked separately through
 * lineRejection.
 */
#include "platform/posix/termios_line_posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/row_names.h"

namespace tolvek {
namespace {

// A freshly opened terminal is cooked; the line built from it must be raw.
termios cookedTermios() {
    termios t{};
    t.c_iflag = ICRNL | IXON | IXANY | IMAXBEL | ISTRIP | IGNPAR | PARMRK;
    // Wrong on purpose for the default line: CS7, PARENB, CSTOPB and CRTSCTS have to go, while
    // CREAD and CLOCAL are missing and have to be added.
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS7 | PARENB | CSTOPB | CRTSCTS | HUPCL;
    t.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 5;
    return t;
}

struct FrameCase {
    TDataBits dataBits;
    TParityBits parity;
    TStopBits stopBits;
    tcflag_t expectedFrameFlags;  // CSIZE, PARENB, PARODD, CMSPAR, CSTOPB
};

class BuiltFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(BuiltFrame, DataBitsParityAndStopBits) {
    const FrameCase& c = GetParam();
    LineSettings line;
    line.dataBits = c.dataBits;
    line.parity = c.parity;
    line.stopBits = c.stopBits;
    const termios t = buildTermios(line, cookedTermios());
    // The 8-bit row without parity proves the clearing: it starts as CS7 with PARENB and CSTOPB
    // and must end as CS8 alone.
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.expectedFrameFlags);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BuiltFrame,
    testing::Values(FrameCase{dbEight, prNone, sbOneStopBit, CS8},
                    FrameCase{dbSeven, prEven, sbOneStopBit, CS7 | PARENB},
                    FrameCase{dbSix, prOdd, sbTwoStopBits, CS6 | PARENB | PARODD | CSTOPB},
                    FrameCase{dbFive, prMark, sbOneStopBit, CS5 | PARENB | PARODD | CMSPAR},
                    FrameCase{dbEight, prSpace, sbTwoStopBits, CS8 | PARENB | CMSPAR | CSTOPB}),
    [](const testing::TestParamInfo<FrameCase>& info) {
        const FrameCase& c = info.param;
        return std::to_string(c.dataBits + 5) + "Bits_" + test::parityName(c.parity) + "_" +
               test::stopBitsName(c.stopBits);
    });

TEST(BuiltLine, IsRawWithNoFlowControlAndReturnsAtOnce) {
    const termios t = buildTermios(LineSettings{}, cookedTermios());
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // Masked, not compared whole, so the test makes no claim about other input bits such as
    // IMAXBEL.
    EXPECT_EQ(t.c_iflag &
                  (ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP | INPCK | IGNPAR | PARMRK),
              0u);
    // OPOST alone is enough to check, as ONLCR has no effect once output processing is off.
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), CREAD | CLOCAL);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    // The rate is compared as a speed constant, not as the number 4800.
    EXPECT_EQ(cfgetospeed(&t), B4800);
}

TEST(BuiltLine, ParityCheckTurnsOnInputChecking) {
    LineSettings line;
    line.parityCheck = true;
    // The cooked input already has IGNPAR and PARMRK, so this fails if INPCK is merely added to
    // the old flags.
    EXPECT_EQ(buildTermios(line, cookedTermios()).c_iflag & (INPCK | IGNPAR | PARMRK), INPCK);
}

TEST(LineRejection, OneAndAHalfStopBitsAndRateZeroDoNotExistHere) {
    LineSettings line;
    EXPECT_EQ(lineRejection(line), 0);
    line.stopBits = sbOne5StopBits;
    EXPECT_EQ(lineRejection(line), EINVAL);
    // Back to a valid value, so the next refusals are due to the rate alone.
    line.stopBits = sbOneStopBit;
    line.baudRate = 0;
    EXPECT_EQ(lineRejection(line), EINVAL);
    line.baudRate = static_cast<std::uint32_t>(-9600);  // a negative custom rate
    EXPECT_EQ(lineRejection(line), EINVAL);
}

}  // namespace
}  // namespace tolvek
