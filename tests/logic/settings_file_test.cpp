// The settings file's text: what its lines set, which lines are named as malformed, the text
// written back, and how its options sit under the command line.
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/program_settings_session.h"
#include "app/settings_arguments.h"
#include "support/row_names.h"

namespace tolvek {
namespace {

// "KEY=VALUE" for each option the file gives, in the file's order of keys.
std::vector<std::string> optionTexts(const SettingsFile& file) {
    std::vector<std::string> texts;
    // The loop walks the table of keys, not the file, so the result has the table's order whatever
    // the order of the lines. The expected lists in the cases below must follow it.
    for (const OptionKey& key : optionKeys()) {
        if (const OptionSetting* setting = file.option(key.key)) {
            texts.push_back(std::string(key.key) + "=" + setting->value);
        }
    }
    return texts;
}

// "device=D rate=R parity=P data-bits=B stop-bits=S" for the settings the file gives.
std::string portText(const PortOverrides& port) {
    std::string text;
    // An empty optional adds nothing, and the blank goes in only once the text holds something, so
    // a rate alone gives "rate=2400" with no blank in front.
    const auto add = [&text](const char* key, const std::optional<std::string>& value) {
        if (value) {
            text.append(text.empty() ? "" : " ").append(key).append("=").append(*value);
        }
    };
    add("device", port.device);
    // Wrapping the text in std::optional gives both arms of the conditional a common type, which a
    // plain string and std::nullopt lack. The value is read only in the arm where it is present.
    add("rate", port.rate ? std::optional(std::to_string(*port.rate)) : std::nullopt);
    add("parity", port.parity ? std::optional(parityName(*port.parity)) : std::nullopt);
    add("data-bits", port.dataBits ? std::optional(dataBitsName(*port.dataBits)) : std::nullopt);
    add("stop-bits", port.stopBits ? std::optional(stopBitsName(*port.stopBits)) : std::nullopt);
    return text;
}

// "LINE KEY: TEXT" for each problem.
std::vector<std::string> problemTexts(const SettingsFile& file) {
    std::vector<std::string> texts;
    for (const SettingsProblem& problem : file.problems) {
        // A line without a usable key leaves the key empty, which shows as a blank before the
        // colon: "16 : a section needs a name between [ and ]".
        texts.push_back(std::to_string(problem.line) + " " + problem.key + ": " + problem.text);
    }
    return texts;
}

// One settings text and what parsing it must give, in the forms the three helpers above build. An
// empty field is an expectation too: the text sets nothing there, or raises no problem.
struct ReadCase {
    const char* name;
    std::string text;
    std::string port;
    std::vector<std::string> options;
    std::vector<std::string> problems;
};

class SettingsFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingsFileRead, SetsWhatItsLinesSayAndNamesTheOthers) {
    const ReadCase& c = GetParam();
    const SettingsFile file = parseSettingsText(c.text);
    EXPECT_EQ(portText(file.port), c.port);
    EXPECT_EQ(optionTexts(file), c.options);
    EXPECT_EQ(problemTexts(file), c.problems);
}

// A malformed line costs only itself: 13 of the 17 lines in that case are named, yet device = COM3
// among them still applies. The unknown section [network] is not named on its own line; the key
// under it is. In the case of the long line, "device = " and 5000 characters make 5009, over the
// limit of 4096, and the rate after it is still read although no line break ends it. In the quoted
// case the backslashes belong to the value and stay as written.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsFileRead,
    testing::Values(
        ReadCase{"Empty", "", "", {}, {}},
        ReadCase{"CommentsAndBlanksOnly", "; a comment\r\n\r\n# another\r\n   \r\n", "", {}, {}},
        ReadCase{"WholePortSection",
                 "[port]\r\ndevice = COM12\r\nrate = 19200\r\nparity = Even\r\n"
                 "data-bits = 7\r\nstop-bits = 1.5\r\n",
                 "device=COM12 rate=19200 parity=Even data-bits=7 stop-bits=1.5",
                 {},
                 {}},
        ReadCase{"NamesIgnoreLetterCaseAndBlanks",
                 "  [ PORT ]  \n  Device=  /dev/serial/by-id/usb-FTDI-if00-port0 \nRATE=115200\n",
                 "device=/dev/serial/by-id/usb-FTDI-if00-port0 rate=115200",
                 {},
                 {}},
        ReadCase{"ParityByInitialAndLastLineWins",
                 "[port]\nparity = o\nparity = m\n",
                 "parity=Mark",
                 {},
                 {}},
        ReadCase{"QuotedValueKeepsItsBlanks",
                 "[scale]\nrequest = \" W\\r\\n \"\n",
                 "",
                 {"request= W\\r\\n "},
                 {}},
        ReadCase{
            "OptionsOfBothSections",
            "[scale]\nprofile = ask-SI\nask-every = 500\n[publish]\nlive = yes\n"
            "stable-only = Off\ndash-after = 5\nlog = C:\\Tolvek\\pesos.csv\n"
            "serve = 127.0.0.1:8123\nallow-origin = http://a http://b\n",
            "",
            {"profile=ask-SI", "ask-every=500", "live=yes", "stable-only=no", "dash-after=5",
             "log=C:\\Tolvek\\pesos.csv", "serve=127.0.0.1:8123", "allow-origin=http://a http://b"},
            {}},
        ReadCase{
            "MalformedLinesNamedTheRestApplies",
            "rate = 9600\n[port]\ndevice\nrate = fast\nrate = 0\nparity = x\n"
            "data-bits = 9\nstop-bits = 3\nbaud = 9600\ndevice = COM3\n[publish]\n"
            "live = maybe\nbroker = mqtt://broker/x\n[network]\nhost = x\n[]\n= 5\n",
            "device=COM3",
            {},
            {"1 rate: a setting needs a section: [port], [scale] or [publish]",
             "3 device: expected key = value",
             "4 rate: needs bits per second as a whole number, e.g. 19200",
             "5 rate: needs bits per second as a whole number, e.g. 19200",
             "6 parity: needs None, Odd, Even, Mark or Space", "7 data-bits: needs 5, 6, 7 or 8",
             "8 stop-bits: needs 1, 1.5 or 2", "9 baud: not a setting of [port]",
             "12 live: needs yes or no", "13 broker: not a setting of [publish]",
             "15 host: [network] is not a section of this file",
             "16 : a section needs a name between [ and ]", "17 : a setting needs a key before ="}},
        ReadCase{"LineTooLongIsNamedAndSkipped",
                 "[port]\ndevice = " + std::string(5000, 'x') + "\nrate = 2400",
                 "rate=2400",
                 {},
                 {"2 : line longer than 4096 characters"}},
        ReadCase{"DeviceWithControlCharacter",
                 "[port]\ndevice = CO\x01M1\n",
                 "",
                 {},
                 {"2 device: a port name cannot hold control characters"}}),
    test::RowName());

TEST(SettingsFileRead, KeepsAFixedNumberOfProblemsAndCountsTheRest) {
    std::string text;
    for (int line = 0; line < 100000; ++line) {
        text += "junk\n";
    }
    const SettingsFile file = parseSettingsText(text);
    EXPECT_EQ(file.problems.size(), kMostProblems);
    // Kept and left out must add up to the 100000 lines, each of which is one problem: the list
    // stays bounded however broken the file is, and the count still loses none.
    EXPECT_EQ(file.problemsLeftOut, 100000 - kMostProblems);
}

TEST(SettingsFileText, IsWrittenWithCrLfACommentOnTopAndReadsBackTheSame) {
    const std::string text =
        iniText(kSettingsComment, {{"port", {{"device", "COM12"}, {"rate", "19200"}}},
                                   {"scale", {}},
                                   {"publish", {{"log", " spaced "}, {"allow-origin", "\"q"}}}});
    // The empty [scale] gets no header, and a blank line stands before each section written.
    // Blanks around a value are dropped on reading, so " spaced " needs its quotation marks. The
    // value "q is wrapped too, without escaping its own mark, which gives ""q"; reading takes off
    // just the outer pair and leaves "q.
    EXPECT_EQ(text, "; " + std::string(kSettingsComment) +
                        "\r\n\r\n[port]\r\ndevice = COM12\r\nrate = 19200\r\n\r\n[publish]\r\n"
                        "log = \" spaced \"\r\nallow-origin = \"\"q\"\r\n");
    const SettingsFile back = parseSettingsText(text);
    EXPECT_EQ(back.port.device, "COM12");
    EXPECT_EQ(optionTexts(back), (std::vector<std::string>{"log= spaced ", "allow-origin=\"q"}));
    EXPECT_TRUE(back.problems.empty());
}

// "live stable-only dash-after=N log=FILE", each part only when set.
std::string publishingText(const PublishingOptions& options) {
    std::string text;
    const auto add = [&text](bool set, const std::string& part) {
        if (set) {
            text.append(text.empty() ? "" : " ").append(part);
        }
    };
    add(options.live, "live");
    add(options.stableOnly, "stable-only");
    // Zero seconds and an empty path count as not set, so neither shows in the text.
    add(options.dashAfterSeconds != 0, "dash-after=" + std::to_string(options.dashAfterSeconds));
    add(!options.logPath.empty(), "log=" + options.logPath);
    return text;
}

// Which source gives each value: command line > settings file > defaults.
struct PrecedenceCase {
    const char* name;
    std::string file;
    std::vector<std::string> args;
    std::string publishing;  // publishingText of the options
    std::string profile;     // "" for none
    // The whole list: origins on the command line replace those of the file and are not added to
    // them.
    std::vector<std::string> origins;
    std::vector<std::string> leftOut;  // keys
};

class SettingsPrecedence : public testing::TestWithParam<PrecedenceCase> {};

// withSettings joins the arguments with the parsed file and returns the settled options together
// with the file's settings it left out. A setting left out must not fail the command line: ok() is
// required even of the case whose file holds bad values.
TEST_P(SettingsPrecedence, CommandLineOverFileOverDefaults) {
    const PrecedenceCase& c = GetParam();
    const SettledCommandLine settled =
        withSettings(c.args, parseSettingsText(c.file), kLinuxProgram);
    ASSERT_TRUE(settled.commandLine.ok()) << settled.commandLine.error;
    const Options& options = settled.commandLine.options;
    EXPECT_EQ(publishingText(options.publishing), c.publishing);
    EXPECT_EQ(options.scale.profile ? options.scale.profile->name : "", c.profile);
    EXPECT_EQ(options.serve.allowedOrigins, c.origins);
    std::vector<std::string> leftOut;
    // Only the keys are compared, in order, so the wording of a problem can change without
    // touching these cases.
    for (const SettingsProblem& problem : settled.leftOut) {
        leftOut.push_back(problem.key);
    }
    EXPECT_EQ(leftOut, c.leftOut);
}

// The same parsed file is settled twice, first alone and then under --mqtt. The two addresses
// differ only in their host, ini against cli, so the host tells which source was used.
TEST(SettingsPrecedence, TheBrokerKeysBecomeTheirOptionsAndTheCommandLineWins) {
    const SettingsFile file = parseSettingsText(
        "[publish]\nmqtt = mqtt://scales@ini/shop\nmqtt-password-file = pw\n"
        "mqtt-commands = yes\n");
    const SettledCommandLine fromFile = withSettings({}, file, kLinuxProgram);
    ASSERT_TRUE(fromFile.commandLine.ok()) << fromFile.commandLine.error;
    const BrokerOptions& broker = fromFile.commandLine.options.broker;
    // An ASSERT, since the next check reads through the address and must not run when there is
    // none.
    ASSERT_TRUE(broker.address);
    EXPECT_EQ(broker.address->host, "ini");
    EXPECT_EQ(broker.passwordFile, "pw");
    EXPECT_TRUE(broker.commands);

    const SettledCommandLine overridden =
        withSettings({"--mqtt", "mqtt://scales@cli/shop"}, file, kLinuxProgram);
    ASSERT_TRUE(overridden.commandLine.ok()) << overridden.commandLine.error;
    EXPECT_EQ(overridden.commandLine.options.broker.address->host, "cli");
}

// Used by FileAlone and CommandLineWinsKeyByKey. Its values differ from the arguments given there,
// so each result shows its source. The serve line has to stay: a file's allow-origin is left out
// when nothing gives serve.
constexpr char kPublishFile[] =
    "[scale]\nprofile = ask-SI\n[publish]\nlive = yes\ndash-after = 5\nlog = file.csv\n"
    "serve = 8123\nallow-origin = http://a http://b\n";

// Precedence is settled key by key: --dash-after=7 beats the file's 5 while live and log still
// come from the file. A no in the file does not hold back --live. Among the bad values, ask-every
// = 500 and allow-origin are well formed but lack what they depend on, a usable profile and serve;
// the last case has both accepted once --scale and --serve supply these. ask-every is expected
// last although it stands second in its section, so the keys left out do not follow the order of
// the lines.
INSTANTIATE_TEST_SUITE_P(
    Sources, SettingsPrecedence,
    testing::Values(PrecedenceCase{"DefaultsAlone", "", {}, "", "", {}, {}},
                    PrecedenceCase{"CommandLineAlone",
                                   "",
                                   {"--stable-only", "--dash-after", "9", "--scale", "ask-W"},
                                   "stable-only dash-after=9",
                                   "ask-W",
                                   {},
                                   {}},
                    PrecedenceCase{"FileAlone",
                                   kPublishFile,
                                   {},
                                   "live dash-after=5 log=file.csv",
                                   "ask-SI",
                                   {"http://a", "http://b"},
                                   {}},
                    PrecedenceCase{
                        "CommandLineWinsKeyByKey",
                        kPublishFile,
                        {"--dash-after=7", "--scale", "ask-Q", "--allow-origin", "http://c"},
                        "live dash-after=7 log=file.csv",
                        "ask-Q",
                        {"http://c"},
                        {}},
                    PrecedenceCase{"FileSaysNoCommandLineSaysYes",
                                   "[publish]\nlive = no\n",
                                   {"--live"},
                                   "live",
                                   "",
                                   {},
                                   {}},
                    PrecedenceCase{"BadValuesLeftOutTheRestApplies",
                                   "[scale]\nprofile = no-such\nask-every = 500\n[publish]\n"
                                   "dash-after = 0\nlog = kept.csv\nallow-origin = http://a\n",
                                   {},
                                   "log=kept.csv",
                                   "",
                                   {},
                                   {"profile", "dash-after", "allow-origin", "ask-every"}},
                    PrecedenceCase{"FileOptionsNeedingOthersTakeThemFromTheCommandLine",
                                   "[scale]\nask-every = 500\n[publish]\nallow-origin = http://a\n",
                                   {"--live", "--scale", "ask-W", "--serve", "0"},
                                   "live",
                                   "ask-W",
                                   {"http://a"},
                                   {}}),
    test::RowName());

// All five parameters are strings, so the compiler cannot catch two that are swapped: the order is
// device, rate, parity, data bits, stop bits.
SettingsChoice portChoice(std::string device, std::string rate, std::string parity,
                          std::string dataBits, std::string stopBits) {
    SettingsChoice choice;
    choice.device = std::move(device);
    choice.rate = std::move(rate);
    choice.parity = std::move(parity);
    choice.dataBits = std::move(dataBits);
    choice.stopBits = std::move(stopBits);
    return choice;
}

struct ConfigLineCase {
    const char* name;
    SettingsChoice port;  // its port fields
    std::string line;
};

class ConfigLineForChoice : public testing::TestWithParam<ConfigLineCase> {};

TEST_P(ConfigLineForChoice, IsWrittenOnlyWhenThePortFitsTheColumns) {
    EXPECT_EQ(configLineFor(GetParam().port), GetParam().line);
}

// A line is written only when each part fits its column: COM3 and 9600 take four characters each,
// while COM12 and 19200 have five and 300 has three. Width alone is not enough, as 1234 has four
// digits and still gives no line. Parity shrinks to a small initial, Even to e and None to n, and
// 1.5 stop bits cannot be written at all.
INSTANTIATE_TEST_SUITE_P(
    Choices, ConfigLineForChoice,
    testing::Values(
        ConfigLineCase{"Fits", portChoice("COM3", "9600", "Even", "7", "2"),
                       "mode:COM3,9600,e,7,2"},
        ConfigLineCase{"FitsWithNoParity", portChoice("COM1", "1200", "None", "8", "1"),
                       "mode:COM1,1200,n,8,1"},
        ConfigLineCase{"LongPortName", portChoice("COM12", "9600", "None", "8", "1"), ""},
        ConfigLineCase{"DevicePath", portChoice("/dev/ttyUSB0", "9600", "None", "8", "1"), ""},
        ConfigLineCase{"FastRate", portChoice("COM1", "19200", "None", "8", "1"), ""},
        ConfigLineCase{"ShortRate", portChoice("COM1", "300", "None", "8", "1"), ""},
        ConfigLineCase{"FourDigitsNotARate", portChoice("COM1", "1234", "None", "8", "1"), ""},
        ConfigLineCase{"OneAndAHalfStopBits", portChoice("COM1", "9600", "None", "8", "1.5"), ""}),
    test::RowName());

}  // namespace
}  // namespace tolvek
