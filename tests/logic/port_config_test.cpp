/*
 * Checks the path from a configuration file's bytes to the settings of a serial port. The bytes
 * are split into lines, the last line is cut at fixed columns into the text fields of a
 * PortSettings, and lookups turn those texts into port values with a fallback for text they do not
 * know. The table test runs the whole path through a real file and a closed port. The later tests
 * take the steps one by one, along with a missing file and a folder in the file's place.
 */
#include "scale/port_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "platform/serial_backend.h"
#include "scale/com_port.h"
#include "scale/config_stage.h"
#include "support/counting_serial_backend.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

using namespace std::string_literals;

// What the port is given from a configuration file.
struct Given {
    std::string port;
    TBaudRate baud;
    TParityBits parity;
    TStopBits stopBits;
    TDataBits dataBits;
    // EXPECT_EQ compares whole optionals with this, so a difference in one field fails the case.
    bool operator==(const Given&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and calls it when a comparison fails, so it
// has to stay in the namespace of Given.
void PrintTo(const Given& g, std::ostream* os) {
    *os << "{\"" << g.port << "\", baud " << g.baud << ", parity " << g.parity << ", stop "
        << g.stopBits << ", data " << g.dataBits << "}";
}

// What the configuration stage gives a closed port (whose setters only store the values);
// std::nullopt when there is no port name and the configuration message follows instead.
std::optional<Given> givenFrom(const PortSettings& settings) {
    if (settings.port.empty()) {
        return std::nullopt;
    }
    test::CountingBackend backend(createSerialBackend({}));
    TComPort port(backend);
    applyPortSettings(settings, port);
    // Checked before the getters below are called, so the count covers building the port and
    // applying the settings.
    EXPECT_EQ(backend.calls.total(), 0) << "the configuration stage reached the device";
    return Given{port.Port(), port.BaudRate(), port.Parity().Bits(), port.StopBits(),
                 port.DataBits()};
}

// The bytes are a std::string so that a case can hold a NUL; given is std::nullopt when the file
// yields no port name.
struct ConfigCase {
    const char* name;
    std::string bytes;
    std::optional<Given> given;
};

// The file line writes data bits before stop bits, while Given holds them the other way round:
// ",8,2" becomes sbTwoStopBits, dbEight. The table below copies this object during start-up, so it
// must stay defined above it.
const Given kExample{"com1", br4800, prNone, sbTwoStopBits, dbEight};

// Counting from 0, the port is columns 5 to 8, the baud rate 10 to 13, parity 15, data bits 17 and
// stop bits 19; commas are not searched for. "mode:COM10,4800,n,8,2" therefore gives port "COM1",
// baud ",480" and a comma for each of the other three, so all but the port fall back to 9600,
// none, 8 and 1. "19200" is cut to "1920" and "300," keeps its comma, so both fall back too.
const ConfigCase kConfigCases[] = {
    {"example ended by CR LF", "mode:com1,4800,n,8,2\r\n", kExample},
    {"example ended by LF", "mode:com1,4800,n,8,2\n", kExample},
    {"example with no line end", "mode:com1,4800,n,8,2", kExample},
    {"trailing empty line", "mode:com1,4800,n,8,2\r\n\r\n", std::nullopt},
    {"two lines: the last counts", "mode:COM3,1200,o,7,1\r\nmode:com1,4800,n,8,2\r\n", kExample},
    {"empty file", "", std::nullopt},
    {"five characters", "mode:\r\n", std::nullopt},
    {"six characters", "mode:c\r\n", Given{"c", br9600, prNone, sbOneStopBit, dbEight}},
    {"port name kept in upper case", "mode:COM1,4800,n,8,2",
     Given{"COM1", br4800, prNone, sbTwoStopBits, dbEight}},
    {"blank port name is a name", "mode:    ,4800,n,8,2",
     Given{"    ", br4800, prNone, sbTwoStopBits, dbEight}},
    {"bytes taken unchanged", "mode:c\xE9\tz,2400,n,8,1",
     Given{"c\xE9\tz", br2400, prNone, sbOneStopBit, dbEight}},
    {"COM10 shifts every later field", "mode:COM10,4800,n,8,2\r\n",
     Given{"COM1", br9600, prNone, sbOneStopBit, dbEight}},
    {"19200 does not fit the column", "mode:com1,19200,n,8,2\r\n",
     Given{"com1", br9600, prNone, sbOneStopBit, dbEight}},
    {"300 in a 13-character line", "mode:com1,300\r\n",
     Given{"com1", br300, prNone, sbOneStopBit, dbEight}},
    {"300 followed by a comma", "mode:com1,300,n,8,2\r\n",
     Given{"com1", br9600, prNone, sbOneStopBit, dbEight}},
    {"parity N", "mode:com1,4800,N,8,2", kExample},
    {"parity o", "mode:com1,4800,o,8,2", Given{"com1", br4800, prOdd, sbTwoStopBits, dbEight}},
    {"parity E", "mode:com1,4800,E,8,2", Given{"com1", br4800, prEven, sbTwoStopBits, dbEight}},
    {"parity m", "mode:com1,4800,m,8,2", Given{"com1", br4800, prMark, sbTwoStopBits, dbEight}},
    {"parity S", "mode:com1,4800,S,8,2", Given{"com1", br4800, prSpace, sbTwoStopBits, dbEight}},
    {"parity x", "mode:com1,4800,x,8,2", kExample},
    {"stop bits 1, data bits 7", "mode:com1,9600,n,7,1",
     Given{"com1", br9600, prNone, sbOneStopBit, dbSeven}},
    {"stop bits 3, data bits 5", "mode:com1,1200,n,5,3",
     Given{"com1", br1200, prNone, sbOneStopBit, dbFive}},
    {"data bits 9", "mode:com1,4800,n,9,2", kExample},
    {"data bits a letter", "mode:com1,4800,n,a,2", kExample},
    {"lone CRs join the lines", "mode:com1,4800,n,8,2\rmode:com2,1200,e,7,1\r", kExample},
    {"Ctrl-Z at the start of the second line",
     "mode:com1,4800,n,8,2\r\n\x1Amode:com2,1200,e,7,1\r\n", kExample},
    {"Ctrl-Z after the last line end", "mode:com1,4800,n,8,2\r\n\x1A", kExample},
    {"Ctrl-Z inside a line ends its text and the reading",
     "mode:com1,4800,n,8\x1A,2\r\nmode:com2,1200,e,7,1\r\n",
     Given{"com1", br4800, prNone, sbOneStopBit, dbEight}},
    {"Ctrl-Z first", "\x1Amode:com1,4800,n,8,2\r\n", std::nullopt},
    {"NUL is text", "mode:c\0m1,4800,n,8,2"s,
     Given{"c\0m1"s, br4800, prNone, sbTwoStopBits, dbEight}},
};

TEST(ConfigFile, EachFileGivesTheSettingsOrNoPortName) {
    // One reader for every file, as the cycle keeps one from tick to tick.
    ConfigFileReader reader;
    for (const ConfigCase& c : kConfigCases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that the reader is the only thing carried over from one
        // case to the next.
        test::TempDir dir;
        const std::string path = dir.file("ConfigPorta.txt");
        test::writeBytes(path, c.bytes);
        EXPECT_EQ(givenFrom(reader.read(path)), c.given);
        // This holds for the empty file as well: it stays empty, whereas a missing file is created
        // with a line end in it.
        EXPECT_EQ(test::readBytes(path), c.bytes) << "the file must not change";
    }
}

TEST(ConfigFile, MissingFileIsCreatedHoldingOneEmptyLine) {
    test::TempDir dir;
    const std::string path = dir.file("ConfigPorta.txt");
    // The result equals default settings, whose port name is empty, so the caller sees the same as
    // for an empty file.
    EXPECT_EQ(ConfigFileReader().read(path), PortSettings{});
    EXPECT_EQ(test::readBytes(path), "\x0D\x0A");
}

TEST(ConfigFile, FolderOfThatNameIsAccessDeniedEveryTime) {
    test::TempDir dir;
    const std::string path = dir.file("ConfigPorta.txt");
    // A folder at the file's own path makes the read fail without depending on user rights.
    std::filesystem::create_directory(path);
    ConfigFileReader reader;
    // The second pass uses the same reader, to show that a failed read leaves nothing behind that
    // changes the next answer.
    for (int cycle = 0; cycle < 2; ++cycle) {
        // Written as try and catch because the code and the message are both checked; the
        // ADD_FAILURE line is reached only if read returns normally.
        try {
            reader.read(path);
            ADD_FAILURE() << "a folder must not be read as the configuration file";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.code(), 5);
            EXPECT_EQ(e.message(), "File access denied");
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(ConfigFile, LinesAndColumns) {
    // LF ends a line and CR is dropped wherever it stands. The final LF closes its line without
    // opening another, so "a\n\n" is two lines, "a" and an empty one.
    EXPECT_EQ(configLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(configLines("a\r\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(configLines("a\n\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(configLines("a\rb\r"), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(configLines("a\x1A"), (std::vector<std::string>{"a"}));
    // Guards against a fixed line buffer cutting long text.
    EXPECT_EQ(configLines(std::string(100000, 'x')).front().size(), 100000u);

    // Text after column 19 is ignored. A line that stops early gives a shortened or empty field,
    // as "48" here, and "mode" ends before the port column begins.
    EXPECT_EQ(cutPortSettings("mode:com1,4800,n,8,2,extra"),
              (PortSettings{"com1", "4800", "n", "8", "2"}));
    EXPECT_EQ(cutPortSettings("mode:com1,48"), (PortSettings{"com1", "48", "", "", ""}));
    EXPECT_EQ(cutPortSettings("mode"), PortSettings{});
}

template <typename Value>
struct LookupCase {
    // A view is enough because the tables below fill it from string literals, which outlive the
    // test.
    std::string_view text;
    Value value;
};

// The cycle reads only the last line, into a buffer it keeps: it must be the lines' last.
TEST(ConfigFile, LastLineIsTheLastOfTheLines) {
    // One literal is split after \x1A because the following b is a hex digit and would be taken
    // into the escape. The 5000-character line before "short" checks that a long earlier line
    // leaves nothing in the result.
    const std::string files[] = {
        "",
        "\x1A",
        "\n",
        "a",
        "a\r\nb\nc",
        "a\r\n",
        "a\n\n",
        "a\rb\r",
        "a\x1A"
        "b\r\nc",
        "x\r\n\x1A\r\nmore",
        "mode:com1,4800,n,8,2\r\nmode:com2,9600,e,7,1\r\n",
        std::string(5000, 'y') + "\r\nshort",
    };
    // Starts with stale text, so a call that finds no line but forgets to clear the buffer fails
    // the comparison below.
    std::string line = "left over from an earlier file";
    for (const std::string& file : files) {
        const std::vector<std::string> lines = configLines(file);
        // The return value tells a file with no lines from one whose last line is empty: "" gives
        // false and "\n" gives true, with an empty line in both cases.
        EXPECT_EQ(lastConfigLine(file, line), !lines.empty()) << file;
        EXPECT_EQ(line, lines.empty() ? std::string() : lines.back()) << file;
    }
}

// The whole text has to match: "4800 " with a blank and "od" both fall back. The fallbacks are
// 9600 baud, no parity, one stop bit and eight data bits.
TEST(ConfigFile, LookupsFoldAsciiCaseAndFallBack) {
    // The lookup knows more rates than a file can select, since the baud column is four characters
    // wide and cuts off "14400" or "115200".
    const LookupCase<TBaudRate> bauds[] = {
        {"110", br110},     {"300", br300},       {"600", br600},       {"1200", br1200},
        {"2400", br2400},   {"4800", br4800},     {"9600", br9600},     {"14400", br14400},
        {"19200", br19200}, {"115200", br115200}, {"256000", br256000}, {"custom", brCustom},
        {"", br9600},       {"4800 ", br9600},    {"480", br9600},      {",480", br9600},
    };
    for (const auto& c : bauds) {
        EXPECT_EQ(baudRateFromText(c.text), c.value) << '"' << c.text << '"';
    }
    // Parity is accepted as its first letter or as the full word, though the file's single column
    // can only supply the letter.
    const LookupCase<TParityBits> parities[] = {
        {"", prNone},       {"n", prNone},  {"N", prNone},    {"o", prOdd},   {"E", prEven},
        {"m", prMark},      {"s", prSpace}, {",", prNone},    {"odd", prOdd}, {"EVEN", prEven},
        {"Space", prSpace}, {"od", prNone}, {"\xEF", prNone},
    };
    for (const auto& c : parities) {
        EXPECT_EQ(parityFromText(c.text), c.value) << '"' << c.text << '"';
    }
    // "1.5" is likewise out of reach of the one-character stop bits column, so it is checked only
    // here.
    const LookupCase<TStopBits> stops[] = {
        {"1", sbOneStopBit}, {"2", sbTwoStopBits}, {"1.5", sbOne5StopBits},
        {"3", sbOneStopBit}, {"", sbOneStopBit},   {",", sbOneStopBit},
    };
    for (const auto& c : stops) {
        EXPECT_EQ(stopBitsFromText(c.text), c.value) << '"' << c.text << '"';
    }
    const LookupCase<TDataBits> datas[] = {
        {"5", dbFive},  {"6", dbSix},   {"7", dbSeven}, {"8", dbEight},
        {"9", dbEight}, {"x", dbEight}, {"", dbEight},
    };
    for (const auto& c : datas) {
        EXPECT_EQ(dataBitsFromText(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace tolvek
