// The records handed to SetCommState and SetCommTimeouts, built from the scale port's own
// settings: every field of every row of the setting tables.
#include "platform/win32/comm_records_win32.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/serial_backend.h"
#include "scale/com_port.h"

namespace tolvek {
namespace {

using Fields = std::vector<std::pair<std::string, unsigned long>>;

// Every field of a control block by name, so that a mismatch names the field.
Fields fieldsOf(const DCB& dcb) {
    // The character fields go through unsigned char because plain char may be signed: 0xF6 would
    // otherwise be widened as -10 and be reported as 4294967286 instead of 246.
    return {{"DCBlength", dcb.DCBlength},
            {"BaudRate", dcb.BaudRate},
            {"fBinary", dcb.fBinary},
            {"fParity", dcb.fParity},
            {"fOutxCtsFlow", dcb.fOutxCtsFlow},
            {"fOutxDsrFlow", dcb.fOutxDsrFlow},
            {"fDtrControl", dcb.fDtrControl},
            {"fDsrSensitivity", dcb.fDsrSensitivity},
            {"fTXContinueOnXoff", dcb.fTXContinueOnXoff},
            {"fOutX", dcb.fOutX},
            {"fInX", dcb.fInX},
            {"fErrorChar", dcb.fErrorChar},
            {"fNull", dcb.fNull},
            {"fRtsControl", dcb.fRtsControl},
            {"fAbortOnError", dcb.fAbortOnError},
            {"fDummy2", dcb.fDummy2},
            {"wReserved", dcb.wReserved},
            {"XonLim", dcb.XonLim},
            {"XoffLim", dcb.XoffLim},
            {"ByteSize", dcb.ByteSize},
            {"Parity", dcb.Parity},
            {"StopBits", dcb.StopBits},
            {"XonChar", static_cast<unsigned char>(dcb.XonChar)},
            {"XoffChar", static_cast<unsigned char>(dcb.XoffChar)},
            {"ErrorChar", static_cast<unsigned char>(dcb.ErrorChar)},
            {"EofChar", static_cast<unsigned char>(dcb.EofChar)},
            {"EvtChar", static_cast<unsigned char>(dcb.EvtChar)},
            {"wReserved1", dcb.wReserved1}};
}

// This program's settings: only binary mode among the flags, DTR and RTS held off.
DCB programBlock() {
    // Zeroing covers every field not set below, which also stands for no parity, one stop bit, and
    // DTR and RTS disabled, as those Windows constants are 0.
    DCB dcb{};
    dcb.DCBlength = 28;
    dcb.BaudRate = 4800;
    dcb.fBinary = 1;
    // Both limits are a quarter of the input queue, so 256 matches a queue of 1024 bytes.
    dcb.XonLim = 256;
    dcb.XoffLim = 256;
    dcb.ByteSize = 8;
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    return dcb;
}

// The settings of a closed port, which only stores what it is given.
class PortSettings : public testing::Test {
  protected:
    // Must stay declared before `port`, which is built from *backend; members are destroyed in
    // reverse order, so the port also goes first.
    std::unique_ptr<SerialBackend> backend = createSerialBackend({});
    TComPort port{*backend};
};

TEST_F(PortSettings, ProgramSettingsGiveOnlyBinaryMode) {
    // The literal 28 in programBlock() relies on this size.
    EXPECT_EQ(sizeof(DCB), 28u);
    EXPECT_EQ(fieldsOf(buildDeviceControlBlock(port.lineSettings())), fieldsOf(programBlock()));
}

// One row: `set` changes the port and `expect` makes the matching change to the expected block. A
// row whose `expect` does nothing states that the setting must not show in the block.
struct BlockCase {
    std::string name;
    std::function<void(TComPort&)> set;
    std::function<void(DCB&)> expect;  // changes to the program's block
};

// PortSettings already derives from testing::Test, so the row comes in through WithParamInterface;
// TestWithParam would bring in a second Test base. Every row gets its own fixture and thus a port
// with untouched settings.
class ControlBlock : public PortSettings, public testing::WithParamInterface<BlockCase> {};

TEST_P(ControlBlock, EveryFieldFollowsTheSettings) {
    GetParam().set(port);
    // Starts from the full default block, so the comparison also catches a setting that spills
    // into a field the row doesn't mention.
    DCB expected = programBlock();
    GetParam().expect(expected);
    EXPECT_EQ(fieldsOf(buildDeviceControlBlock(port.lineSettings())), fieldsOf(expected));
}

// The lambdas capture by value because they run in the test body, long after this function's
// parameters are gone.
BlockCase rate(std::string name, TBaudRate value, DWORD bitsPerSecond) {
    return {std::move(name), [=](TComPort& p) { p.setBaudRate(value); },
            [=](DCB& d) { d.BaudRate = bitsPerSecond; }};
}

// ByteSize holds the number of data bits itself, so dbSeven expects 7.
BlockCase dataBits(std::string name, TDataBits value, BYTE size) {
    return {std::move(name), [=](TComPort& p) { p.setDataBits(value); },
            [=](DCB& d) { d.ByteSize = size; }};
}

// Parity bits alone do not turn parity checking on.
BlockCase parity(std::string name, TParityBits value, BYTE field) {
    // Only the Parity field is expected to change; fParity stays 0 until setCheck(true), as the
    // parity check rows below show.
    return {std::move(name), [=](TComPort& p) { p.Parity().setBits(value); },
            [=](DCB& d) { d.Parity = field; }};
}

// The field holds a Windows code, not a count: ONESTOPBIT is 0, ONE5STOPBITS is 1 and TWOSTOPBITS
// is 2.
BlockCase stopBits(std::string name, TStopBits value, BYTE field) {
    return {std::move(name), [=](TComPort& p) { p.setStopBits(value); },
            [=](DCB& d) { d.StopBits = field; }};
}

BlockCase dtr(std::string name, TDTRFlowControl value, DWORD field) {
    return {std::move(name), [=](TComPort& p) { p.FlowControl().setControlDTR(value); },
            [=](DCB& d) { d.fDtrControl = field; }};
}

// Unlike DTR, RTS has a fourth mode, toggle, whose value 3 still fits the two-bit field.
BlockCase rts(std::string name, TRTSFlowControl value, DWORD field) {
    return {std::move(name), [=](TComPort& p) { p.FlowControl().setControlRTS(value); },
            [=](DCB& d) { d.fRtsControl = field; }};
}

// Rows that choose a default, such as br4800, dbEight or prNone, expect the unchanged block. In
// the flow limit rows the division by four drops the remainder: 4096 bytes give 1024, and 1023
// bytes give 255 rather than 255.75. Only the input queue counts for the limits.
const std::vector<BlockCase> blockCases = {
    rate("br110", br110, 110),
    rate("br300", br300, 300),
    rate("br600", br600, 600),
    rate("br1200", br1200, 1200),
    rate("br2400", br2400, 2400),
    rate("br4800", br4800, 4800),
    rate("br9600", br9600, 9600),
    rate("br14400", br14400, 14400),
    rate("br19200", br19200, 19200),
    rate("br38400", br38400, 38400),
    rate("br56000", br56000, 56000),
    rate("br57600", br57600, 57600),
    rate("br115200", br115200, 115200),
    rate("br128000", br128000, 128000),
    rate("br256000", br256000, 256000),
    rate("brCustomAtItsDefault9600", brCustom, 9600),
    {"brCustom31250",
     [](TComPort& p) {
         // A custom rate takes effect only together with brCustom. The row above expects 9600 when
         // brCustom is chosen without setting a rate; the row below expects 4800 to stay when a
         // rate is set without brCustom.
         p.setCustomBaudRate(31250);
         p.setBaudRate(brCustom);
     },
     [](DCB& d) { d.BaudRate = 31250; }},
    {"CustomRateUnusedWithoutBrCustom", [](TComPort& p) { p.setCustomBaudRate(31250); },
     [](DCB&) {}},
    dataBits("dbFive", dbFive, 5),
    dataBits("dbSix", dbSix, 6),
    dataBits("dbSeven", dbSeven, 7),
    dataBits("dbEight", dbEight, 8),
    parity("prNone", prNone, NOPARITY),
    parity("prOdd", prOdd, ODDPARITY),
    parity("prEven", prEven, EVENPARITY),
    parity("prMark", prMark, MARKPARITY),
    parity("prSpace", prSpace, SPACEPARITY),
    stopBits("sbOneStopBit", sbOneStopBit, ONESTOPBIT),
    stopBits("sbOne5StopBits", sbOne5StopBits, ONE5STOPBITS),
    stopBits("sbTwoStopBits", sbTwoStopBits, TWOSTOPBITS),
    dtr("dtrDisable", dtrDisable, DTR_CONTROL_DISABLE),
    dtr("dtrEnable", dtrEnable, DTR_CONTROL_ENABLE),
    dtr("dtrHandshake", dtrHandshake, DTR_CONTROL_HANDSHAKE),
    rts("rtsDisable", rtsDisable, RTS_CONTROL_DISABLE),
    rts("rtsEnable", rtsEnable, RTS_CONTROL_ENABLE),
    rts("rtsHandshake", rtsHandshake, RTS_CONTROL_HANDSHAKE),
    rts("rtsToggle", rtsToggle, RTS_CONTROL_TOGGLE),
    {"OutCTSFlow", [](TComPort& p) { p.FlowControl().setOutCTSFlow(true); },
     [](DCB& d) { d.fOutxCtsFlow = 1; }},
    {"OutDSRFlow", [](TComPort& p) { p.FlowControl().setOutDSRFlow(true); },
     [](DCB& d) { d.fOutxDsrFlow = 1; }},
    {"DSRSensitivity", [](TComPort& p) { p.FlowControl().setDSRSensitivity(true); },
     [](DCB& d) { d.fDsrSensitivity = 1; }},
    {"TxContinueOnXoff", [](TComPort& p) { p.FlowControl().setTxContinueOnXoff(true); },
     [](DCB& d) { d.fTXContinueOnXoff = 1; }},
    {"XonXoffOut", [](TComPort& p) { p.FlowControl().setXonXoffOut(true); },
     [](DCB& d) { d.fOutX = 1; }},
    {"XonXoffIn", [](TComPort& p) { p.FlowControl().setXonXoffIn(true); },
     [](DCB& d) { d.fInX = 1; }},
    {"XonAndXoffChars",
     [](TComPort& p) {
         // 0xF6 is above 127, so this row also covers a character with its top bit set.
         p.FlowControl().setXonChar(0x05);
         p.FlowControl().setXoffChar(0xF6);
     },
     [](DCB& d) {
         d.XonChar = 0x05;
         d.XoffChar = static_cast<char>(0xF6);
     }},
    {"ParityCheckWithoutReplaceKeepsNoErrorChar",
     [](TComPort& p) {
         // The replacement character needs both check and replace: with check alone, fParity is
         // set but fErrorChar and ErrorChar stay 0.
         p.Parity().setCheck(true);
         p.Parity().setReplaceChar('?');
     },
     [](DCB& d) { d.fParity = 1; }},
    {"ReplaceWithoutParityCheckKeepsNoErrorChar",
     [](TComPort& p) {
         // Replace alone changes nothing in the block, not even ErrorChar.
         p.Parity().setReplace(true);
         p.Parity().setReplaceChar('?');
     },
     [](DCB&) {}},
    {"ParityCheckAndReplaceSetTheErrorChar",
     [](TComPort& p) {
         // With both switched on, all three fields follow: parity checking, the replace flag and
         // the character itself.
         p.Parity().setCheck(true);
         p.Parity().setReplace(true);
         p.Parity().setReplaceChar('?');
     },
     [](DCB& d) {
         d.fParity = 1;
         d.fErrorChar = 1;
         d.ErrorChar = '?';
     }},
    {"DiscardNull", [](TComPort& p) { p.setDiscardNull(true); }, [](DCB& d) { d.fNull = 1; }},
    {"EventChar", [](TComPort& p) { p.setEventChar(0x0D); }, [](DCB& d) { d.EvtChar = 0x0D; }},
    {"FlowLimitsAQuarterOfA4096ByteQueue", [](TComPort& p) { p.Buffer().setInputSize(4096); },
     [](DCB& d) { d.XonLim = d.XoffLim = 1024; }},
    {"FlowLimitsTruncatedFor1023Bytes", [](TComPort& p) { p.Buffer().setInputSize(1023); },
     [](DCB& d) { d.XonLim = d.XoffLim = 255; }},
    {"OutputQueueSizeLeavesTheLimits", [](TComPort& p) { p.Buffer().setOutputSize(4096); },
     [](DCB&) {}},
};

INSTANTIATE_TEST_SUITE_P(SettingTables, ControlBlock, testing::ValuesIn(blockCases),
                         [](const testing::TestParamInfo<BlockCase>& row) {
                             // Row names become part of the test names, so GoogleTest needs them
                             // unique and made of letters, digits and underscores only.
                             return row.param.name;
                         });

// --- timeouts --------------------------------------------------------------------------------

using TimeoutFields = std::vector<std::pair<std::string, DWORD>>;

// Names the five timeouts for the same reason as the control block's fields: a mismatch then shows
// which one is wrong.
TimeoutFields fieldsOf(const COMMTIMEOUTS& t) {
    return {{"ReadIntervalTimeout", t.ReadIntervalTimeout},
            {"ReadTotalTimeoutMultiplier", t.ReadTotalTimeoutMultiplier},
            {"ReadTotalTimeoutConstant", t.ReadTotalTimeoutConstant},
            {"WriteTotalTimeoutMultiplier", t.WriteTotalTimeoutMultiplier},
            {"WriteTotalTimeoutConstant", t.WriteTotalTimeoutConstant}};
}

TEST_F(PortSettings, DefaultTimeoutsMakeEveryReadReturnAtOnce) {
    // MAXDWORD as the interval with both read totals at 0 makes ReadFile return with whatever has
    // already arrived, even nothing. Writes get 100 ms per byte plus 1000 ms, so 10 bytes may take
    // 2000 ms.
    const COMMTIMEOUTS expected{MAXDWORD, 0, 0, 100, 1000};
    EXPECT_EQ(fieldsOf(buildCommTimeouts(port.Timeouts().values())), fieldsOf(expected));
}

TEST_F(PortSettings, EachTimeoutReachesItsOwnFieldAsUnsigned) {
    // Five different values, so that two swapped fields can't go unnoticed.
    port.Timeouts().setReadInterval(10);
    port.Timeouts().setReadTotalMultiplier(20);
    port.Timeouts().setReadTotalConstant(-1);
    port.Timeouts().setWriteTotalMultiplier(-2);
    port.Timeouts().setWriteTotalConstant(50);
    // Negative settings keep their bits and wrap around as unsigned 32-bit numbers: -1 becomes
    // 4294967295 and -2 becomes 4294967294. The initializer follows the field order of
    // COMMTIMEOUTS, with the three read values first.
    const COMMTIMEOUTS expected{10, 20, 0xFFFFFFFF, 0xFFFFFFFE, 50};
    EXPECT_EQ(fieldsOf(buildCommTimeouts(port.Timeouts().values())), fieldsOf(expected));
}

}  // namespace
}  // namespace tolvek
