/*
 * Checks how the bytes of a configuration file become the settings of a serial port, from the raw
 * bytes to a closed TComPort. The path runs in steps: a scanner keeps the first 20 columns of the
 * last line, cutPortSettings slices them at fixed columns, and applyPortSettings turns the slices
 * into enum values through lookups that have fallbacks. One table of files is run twice, through
 * ConfigFileReader on a real file and through the scanner alone in blocks of many sizes, and both
 * runs must agree. The reader remembers its previous result between reads, so tests about a single
 * file use a new reader and tests about successive ticks keep one.
 */
#include "scale/port_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "platform/os_text_files.h"
#include "platform/serial_backend.h"
#include "platform/text_files.h"
#include "scale/com_port.h"
#include "scale/config_stage.h"
#include "support/counting_serial_backend.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

using namespace std::string_literals;

const OsTextFiles kOsFiles;

// What the port is given from a configuration file.
struct Given {
    // Initialisers list the stop bits before the data bits, while a line of the file has them the
    // other way round: "n,8,2" becomes prNone, sbTwoStopBits, dbEight.
    std::string port;
    TBaudRate baud;
    TParityBits parity;
    TStopBits stopBits;
    TDataBits dataBits;
    // EXPECT_EQ on std::optional<Given> needs this operator; being defaulted, it also covers a
    // field added later.
    bool operator==(const Given&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Given;
// without it a failed comparison would not show readable fields.
void PrintTo(const Given& g, std::ostream* os) {
    *os << "{\"" << g.port << "\", baud " << g.baud << ", parity " << g.parity << ", stop "
        << g.stopBits << ", data " << g.dataBits << "}";
}

// What the configuration stage gives a closed port (whose setters only store the values);
// std::nullopt when there is no port name and the configuration message follows instead.
std::optional<Given> givenFrom(const PortSettings& settings) {
    // Only a zero-length name counts as missing. Four blanks are a name and go on to the port.
    if (settings.port.empty()) {
        return std::nullopt;
    }
    // The backend is made with no device mappings and wrapped in a counter, so that a call to the
    // device shows up in the total below.
    test::CountingBackend backend(createSerialBackend({}));
    TComPort port(backend);
    applyPortSettings(settings, {}, port);
    // EXPECT rather than ASSERT, because the fatal macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_EQ(backend.calls.total(), 0) << "the configuration stage reached the device";
    return Given{port.Port(), port.BaudRate(), port.Parity().Bits(), port.StopBits(),
                 port.DataBits()};
}

// The bytes are a std::string so that a case can hold a NUL. An empty `given` stands for a file
// that yields no port name.
struct ConfigCase {
    const char* name;
    std::string bytes;
    std::optional<Given> given;
};

// The tables copy this value while they are initialised, which happens in order of definition, so
// it has to stay above them.
const Given kExample{"com1", br4800, prNone, sbTwoStopBits, dbEight};

// The columns, counted from 0, are port 5-8, baud rate 10-13, parity 15, data bits 17 and stop
// bits 19; commas are not looked for. With "mode:COM10,4800,n,8,2" the port is therefore "COM1",
// the baud rate ",480" and the three single columns are commas, so all but the port fall back to
// 9600, none, 8 and 1. "300,n" likewise gives "300,", which is no baud rate, while "300" at the
// end of the line is one. The NUL case needs the s suffix, or the string would end at the NUL.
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
    for (const ConfigCase& c : kConfigCases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.file("ConfigPorta.txt");
        test::writeBytes(path, c.bytes);
        // A new reader has seen no port name before, so even an empty file is answered at once. If
        // read returned std::nullopt, value() would throw and fail the test.
        EXPECT_EQ(givenFrom(ConfigFileReader(kOsFiles).read(path).value()), c.given);
        EXPECT_EQ(test::readBytes(path), c.bytes) << "the file must not change";
    }
}

TEST(ConfigFile, MissingFileIsCreatedHoldingOneEmptyLine) {
    test::TempDir dir;
    const std::string path = dir.file("ConfigPorta.txt");
    // Settings with empty texts are an answer, "no port name", and differ from std::nullopt, which
    // asks the caller to wait for the next tick.
    EXPECT_EQ(ConfigFileReader(kOsFiles).read(path), std::optional<PortSettings>(PortSettings{}));
    EXPECT_EQ(test::readBytes(path), "\x0D\x0A");
}

// Another program rewriting the file in place (truncate, then write) can be caught between the
// two: a file found without a port name right after one that named a port is read once more at
// the next tick; one that stays that way is the answer.
TEST(ConfigFile, FoundShortRightAfterAPortNameIsReadOnceMoreAtTheNextTick) {
    test::TempDir dir;
    const std::string path = dir.file("ConfigPorta.txt");
    const std::string example = "mode:com1,4800,n,8,2\r\n";
    // One reader has to serve all the ticks, since the outcome of a short file depends on what the
    // same reader found the time before.
    ConfigFileReader reader(kOsFiles);
    const auto portRead = [&](const std::string& bytes) {
        test::writeBytes(path, bytes);
        const std::optional<PortSettings> settings = reader.read(path);
        // Keeps two outcomes apart: std::nullopt when the reader puts its answer off, and an empty
        // string when it answers that there is no port name.
        return settings ? std::optional<std::string>(settings->port) : std::nullopt;
    };
    // The order of the rows matters. The first empty file follows no port name and is answered at
    // once; the one after "com1" is put off. "mode:" after "com1" is put off as well, and the
    // second "mode:" gives the empty name. The next empty file is not put off again, as no port
    // name has come in between.
    const struct {
        const char* what;
        std::string bytes;
        std::optional<std::string> port;  // nullopt: nothing to do at this tick
    } ticks[] = {
        {"not filled in from the start", "", ""},
        {"filled in", example, "com1"},
        {"emptied by a writer", "", std::nullopt},
        {"written again", example, "com1"},
        {"cut short by a writer", "mode:", std::nullopt},
        {"still short", "mode:", ""},
        {"and still", "", ""},
        {"filled in once more", example, "com1"},
    };
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.what);
        EXPECT_EQ(portRead(tick.bytes), tick.port);
    }
}

TEST(ConfigFile, FolderOfThatNameIsAccessDeniedEveryTime) {
    test::TempDir dir;
    const std::string path = dir.file("ConfigPorta.txt");
    std::filesystem::create_directory(path);
    ConfigFileReader reader(kOsFiles);
    // The second round uses the same reader, so a first refusal must not change how the next read
    // ends.
    for (int cycle = 0; cycle < 2; ++cycle) {
        try {
            reader.read(path);
            ADD_FAILURE() << "a folder must not be read as the configuration file";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.code(), 5);
            EXPECT_EQ(e.message(), "File access denied");
        }
    }
    // The step that creates a missing file must leave a folder of that name in place.
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// The last line of `bytes` (its first columns) fed to a scanner `blockSize` bytes at a time,
// as the blocks of a file would come; std::nullopt when the bytes hold no line.
std::optional<std::string> lastLineInBlocks(std::string_view bytes, std::size_t blockSize) {
    ConfigLineScanner scanner;
    // The block size must not be 0, or the loop would not advance. substr shortens the last block
    // to what is left, and empty input feeds nothing, leaving the scanner as constructed.
    for (std::size_t at = 0; at < bytes.size(); at += blockSize) {
        // Once feed returns false, the remaining blocks are not handed over.
        if (!scanner.feed(bytes.substr(at, blockSize))) {
            break;
        }
    }
    if (!scanner.hasLine()) {
        EXPECT_TRUE(scanner.lastLine().empty());
        return std::nullopt;
    }
    return std::string(scanner.lastLine());
}

// Block sizes from one byte up, so that every line end, CR LF pair and Ctrl-Z of a short file
// falls on a block boundary at least once, and the whole file as one block.
std::vector<std::size_t> blockSizesFor(std::string_view bytes) {
    std::vector<std::size_t> sizes;
    // Three bytes give the sizes 1, 2, 3 and then 3 again as the whole file; the repeat does no
    // harm. The limit of 64 keeps the cases of thousands of bytes from being run at every size.
    for (std::size_t size = 1; size <= std::min<std::size_t>(bytes.size(), 64); ++size) {
        sizes.push_back(size);
    }
    // Empty input still gets one size, 1, so that the callers' loops run once for it instead of
    // skipping the case.
    sizes.push_back(std::max<std::size_t>(bytes.size(), 1));
    return sizes;
}

struct LineCase {
    const char* name;
    std::string bytes;
    // std::nullopt means the bytes hold no line at all; an empty string means the last line is
    // there but empty.
    std::optional<std::string> lastLine;
};

// A dropped CR still begins a line, so "x\n\r" ends in an empty line, whereas a Ctrl-Z at a line
// start begins none and leaves "x" as the last. Line ends and Ctrl-Z must still be noticed past
// the 20th column, where text is no longer kept. Literals are split after \x1A where a "b"
// follows, because the b would be read as another hex digit.
const LineCase kLineCases[] = {
    {"LF and CR LF end lines, the physical end the last", "a\r\nb\nc", "c"},
    {"a line end at the end adds no line", "a\r\n", "a"},
    {"two line ends at the end: an empty last line", "a\n\n", ""},
    {"one line end alone is one empty line", "\n", ""},
    {"lone CRs are dropped", "a\rb\r", "ab"},
    {"CR before CR LF is dropped", "ab\r\r\ncd\r\n", "cd"},
    {"CR at a line start begins a line", "x\n\r", ""},
    {"empty file", "", std::nullopt},
    {"Ctrl-Z alone", "\x1A", std::nullopt},
    {"Ctrl-Z after a line's text", "a\x1A", "a"},
    {"Ctrl-Z after a CR",
     "a\r\x1A"
     "b",
     "a"},
    {"Ctrl-Z inside a line ends the reading",
     "a\x1A"
     "b\r\nc",
     "a"},
    {"Ctrl-Z at a line start ends the reading", "x\r\n\x1A\r\nmore", "x"},
    {"only the first 20 columns are kept", "mode:com1,4800,n,8,2,extra\r\n",
     "mode:com1,4800,n,8,2"},
    {"a long line before a short one", std::string(5000, 'y') + "\r\nshort", "short"},
    {"a long last line", "mode:com1,4800,n,8,2\r\n" + std::string(100000, 'x'),
     std::string(20, 'x')},
    {"LF long after the 20th column", "mode:com1,4800,n,8,2" + std::string(50, ',') + "\nab", "ab"},
    {"Ctrl-Z long after the 20th column",
     "mode:com1,4800,n,8,2" + std::string(50, ',') + "\x1A\r\nmode:com2,1200,e,7,1\r\n",
     "mode:com1,4800,n,8,2"},
    {"a short line after a long one reuses nothing of it", std::string(30, 'y') + "\nab", "ab"},
};

TEST(ConfigFile, LastLineInBlocksOfAnySize) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t blockSize : blockSizesFor(c.bytes)) {
            EXPECT_EQ(lastLineInBlocks(c.bytes, blockSize), c.lastLine)
                << blockSize << "-byte blocks";
        }
    }
}

// Every file of the stage's table gives the same settings however its bytes are split.
TEST(ConfigFile, EachFileGivesTheSameSettingsInBlocksOfAnySize) {
    for (const ConfigCase& c : kConfigCases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t blockSize : blockSizesFor(c.bytes)) {
            // Leaves out the file and the reader: the scanner's line is cut directly, and bytes
            // without a line stand for empty settings. The expected values are those of the test
            // that reads real files.
            const std::optional<std::string> line = lastLineInBlocks(c.bytes, blockSize);
            EXPECT_EQ(givenFrom(line ? cutPortSettings(*line) : PortSettings{}), c.given)
                << blockSize << "-byte blocks";
        }
    }
}

TEST(ConfigFile, ColumnsOfAShortLineAreShortOrEmpty) {
    // The slices come in the order of the line, with data bits before stop bits, and text after
    // the 20th column is ignored.
    EXPECT_EQ(cutPortSettings("mode:com1,4800,n,8,2,extra"),
              (PortSettings{"com1", "4800", "n", "8", "2"}));
    EXPECT_EQ(cutPortSettings("mode:com1,48"), (PortSettings{"com1", "48", "", "", ""}));
    // Four characters end before the port's column begins, so the cut has to check the length
    // first: std::string_view::substr throws when the start lies past the end.
    EXPECT_EQ(cutPortSettings("mode"), PortSettings{});
}

// Files larger than one read block: the lines that matter cross the blocks' boundaries.
TEST(ConfigFile, LinesAcrossReadBlocks) {
    const std::string example = "mode:com1,4800,n,8,2";
    // A first line that fills the first block up to `used` bytes with its line end.
    const auto firstLineUpTo = [](std::size_t used) {
        // The fixed text is 20 bytes and the line end 2, hence the 22. `used` must be at least 22,
        // as the subtraction is unsigned and would wrap to a huge count.
        return "mode:COM3,1200,o,7,1" + std::string(used - 22, 'x') + "\r\n";
    };
    // With kFileBlockSize - 8 the last line has "mode:com" in the first block and "1,4800,n,8,2"
    // in the second. With kFileBlockSize + 1 the CR is the last byte of the first block and the LF
    // the first of the second. In the Ctrl-Z case 20 + (kFileBlockSize - 22) + 2 bytes fill the
    // first block exactly.
    const ConfigCase cases[] = {
        {"last line across the boundary", firstLineUpTo(kFileBlockSize - 8) + example + "\r\n",
         kExample},
        {"CR and LF on either side of the boundary",
         firstLineUpTo(kFileBlockSize + 1) + example + "\r\n", kExample},
        {"Ctrl-Z first in the second block",
         example + std::string(kFileBlockSize - 22, 'x') + "\r\n\x1Amode:COM3,1200,o,7,1\r\n",
         kExample},
        {"a last line several blocks long",
         "mode:COM3\n" + example + std::string(3 * kFileBlockSize, ','), kExample},
        {"an empty last line after many blocks", firstLineUpTo(5 * kFileBlockSize) + "\r\n",
         std::nullopt},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.file("ConfigPorta.txt");
        test::writeBytes(path, c.bytes);
        EXPECT_EQ(givenFrom(ConfigFileReader(kOsFiles).read(path).value()), c.given);
    }
}

// A template, so that the four lookups share one row type while each table keeps its own enum.
template <typename Value>
struct LookupCase {
    std::string_view text;
    Value value;
};

TEST(ConfigFile, LookupsFoldAsciiCaseAndFallBack) {
    // A text must match as a whole: "4800 " with a blank and "480" both give the fallback of 9600.
    // Names longer than four characters, such as "19200", are known to the lookup although the
    // file's column cannot hold them.
    const LookupCase<TBaudRate> bauds[] = {
        {"110", br110},     {"300", br300},       {"600", br600},       {"1200", br1200},
        {"2400", br2400},   {"4800", br4800},     {"9600", br9600},     {"14400", br14400},
        {"19200", br19200}, {"115200", br115200}, {"256000", br256000}, {"custom", brCustom},
        {"", br9600},       {"4800 ", br9600},    {"480", br9600},      {",480", br9600},
    };
    for (const auto& c : bauds) {
        EXPECT_EQ(baudRateFromText(c.text), c.value) << '"' << c.text << '"';
    }
    // Either the first letter or the full word is accepted, in both cases, but no other
    // shortening: "od" gives prNone. "\xEF" is a byte outside ASCII, negative where char is
    // signed, and must fall back as well.
    const LookupCase<TParityBits> parities[] = {
        {"", prNone},       {"n", prNone},  {"N", prNone},    {"o", prOdd},   {"E", prEven},
        {"m", prMark},      {"s", prSpace}, {",", prNone},    {"odd", prOdd}, {"EVEN", prEven},
        {"Space", prSpace}, {"od", prNone}, {"\xEF", prNone},
    };
    for (const auto& c : parities) {
        EXPECT_EQ(parityFromText(c.text), c.value) << '"' << c.text << '"';
    }
    // "1.5" is a known text but cannot come from the file, whose stop bits column is one character
    // wide.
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
