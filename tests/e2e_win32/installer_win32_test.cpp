// The Windows setup program end to end under Wine, run silently as an administrator would:
// drive C is a temporary folder, COM1 a pseudo-terminal. The setup program is
// $TOLVEK_WINDOWS_SETUP, or tolvek1s-<version>-setup.exe in the Windows build's folder.
//
// Wine's icacls changes nothing and Wine enforces no access rights, so the rights are checked
// as the commands the setup program logged, not as their effect.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_win32/wine_session.h"

namespace tolvek::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

const char kUninstallKey[] =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tolvek1s";
const char kInstalledProgram[] = "C:\\Program Files\\Tolvek1s\\tolvek1s.exe";
const char kUninstaller[] = "C:\\Program Files\\Tolvek1s\\uninstall.exe";
// A silent setup takes a few seconds under Wine; a loaded machine makes it slower.
constexpr auto kSetupDeadline = 90s;
// Keys that have not taken effect by then are sent again, up to kKeyAttempts times.
constexpr auto kKeysTakeEffect = 15s;
constexpr int kKeyAttempts = 4;
// Offset of the show command in a shell link's header; 7 is SW_SHOWMINNOACTIVE.
constexpr std::size_t kShowCommandOffset = 0x3C;
constexpr char kShowMinimisedNotActive = 7;

std::string setupProgram() {
    return fromEnvironment("TOLVEK_WINDOWS_SETUP",
                           windowsBuildDir() + "/tolvek1s-" TOLVEK_VERSION "-setup.exe");
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The Windows side of one session: where the setup program puts things on drive C.
class Installation {
  public:
    explicit Installation(WineSession& wine) : wine_(wine) {
        if (!fs::exists(setupProgram())) {
            throw std::runtime_error(setupProgram() + " is missing: run scripts/build-windows");
        }
    }

    // Runs the setup program silently with `options`; its exit code.
    int install(std::vector<std::string> options = {}) {
        options.insert(options.begin(), "/S");
        const auto exitCode = wine_.run(setupProgram(), std::move(options), kSetupDeadline);
        if (!exitCode) {
            throw std::runtime_error("the setup program still runs after its deadline: " +
                                     wine_.log());
        }
        return *exitCode;
    }

    fs::path folder() const { return wine_.driveC().path() / "Program Files" / "Tolvek1s"; }
    fs::path programs() const {
        return wine_.driveC().path() / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" /
               "Programs";
    }
    fs::path menuShortcut() const { return programs() / "Tolvek1s.lnk"; }
    fs::path settingsShortcut() const { return programs() / "Tolvek1s settings.lnk"; }
    // Windows names the folder "Startup", Wine "StartUp".
    fs::path startupShortcut() const {
        if (fs::exists(programs())) {
            for (const auto& entry : fs::directory_iterator(programs())) {
                if (lowerCase(entry.path().filename().string()) == "startup") {
                    return entry.path() / "Tolvek1s.lnk";
                }
            }
        }
        return programs() / "Startup" / "Tolvek1s.lnk";
    }
    std::string log() const { return readBytes((folder() / "install.log").string()); }
    // The log's lines of the last run.
    std::string lastRunsLog() const {
        const std::string text = log();
        const std::size_t start = text.rfind("Tolvek1s " TOLVEK_VERSION " setup\r\n");
        return start == std::string::npos ? text : text.substr(start);
    }
    // Where a refused first install says why: Tolvek1s-setup.log in the temporary folder (Wine
    // keeps it under drive C's users folder); "" when there is none.
    std::string refusalLog() const {
        const fs::path users = wine_.driveC().path() / "users";
        if (fs::exists(users)) {
            for (const auto& entry : fs::recursive_directory_iterator(users)) {
                if (entry.path().filename() == "Tolvek1s-setup.log") {
                    return readBytes(entry.path().string());
                }
            }
        }
        return "";
    }
    std::string registryEntry() const { return wine_.registryKey(kUninstallKey); }
    bool registered() const { return registryEntry().find("DisplayName") != std::string::npos; }
    std::string dataFile(const char* name) const { return readBytes(wine_.driveC().file(name)); }
    std::string settingsFile() const { return dataFile("Tolvek1s.ini"); }
    bool hasSettingsFile() const { return fs::exists(wine_.driveC().file("Tolvek1s.ini")); }

  private:
    WineSession& wine_;
};

// The lines of a text whose lines end in CR LF.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool hasLine(const std::string& text, const std::string& line) {
    const auto lines = linesOf(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The keys and values of an INI text's section, as the program reads them: names in lower
// case, blanks around names and values dropped, comment lines skipped.
std::map<std::string, std::string> iniSection(const std::string& text, const std::string& name) {
    const auto trimmed = [](const std::string& part) {
        const std::size_t first = part.find_first_not_of(" \t");
        return first == std::string::npos
                   ? std::string()
                   : part.substr(first, part.find_last_not_of(" \t") - first + 1);
    };
    std::map<std::string, std::string> keys;
    std::string section;
    for (const std::string& line : linesOf(text)) {
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == ';' || content[0] == '#') {
            continue;
        }
        if (content[0] == '[') {
            section = lowerCase(trimmed(content.substr(1, content.find(']') - 1)));
        } else if (const std::size_t equals = content.find('=');
                   section == name && equals != std::string::npos) {
            keys[lowerCase(trimmed(content.substr(0, equals)))] =
                trimmed(content.substr(equals + 1));
        }
    }
    return keys;
}

using Keys = std::map<std::string, std::string>;

Keys portSettings(const std::string& device, const std::string& rate, const std::string& parity,
                  const std::string& dataBits, const std::string& stopBits) {
    return {{"device", device},
            {"rate", rate},
            {"parity", parity},
            {"data-bits", dataBits},
            {"stop-bits", stopBits}};
}

// A new settings file as the setup program writes it: the comment line, then [port].
// The settings file the setup program makes for the settings dialog: its comment line alone.
const std::string kEmptySettingsFile =
    "; Tolvek1s settings: they win over ConfigPorta.txt, the command line wins over them.\r\n";

std::string newSettingsFile(const Keys& port) {
    std::string text =
        "; Tolvek1s settings: they win over ConfigPorta.txt, the command line wins over them.\r\n"
        "[port]\r\n";
    for (const char* key : {"device", "rate", "parity", "data-bits", "stop-bits"}) {
        text += std::string(key) + " = " + port.at(key) + "\r\n";
    }
    return text;
}

// Whether a shell link's bytes hold `text` as Windows writes its strings (UTF-16LE).
bool linkHolds(const std::string& link, const std::string& text) {
    std::string wide;
    for (const char c : text) {
        wide += c;
        wide += '\0';
    }
    return link.find(wide) != std::string::npos;
}

// "    NAME    REG_TYPE    VALUE" as `reg query` prints a value.
std::string registryValue(const std::string& name, const std::string& type,
                          const std::string& value) {
    return "    " + name + "    " + type + "    " + value;
}

// A fresh silent install with port options and the Startup choice puts program, uninstaller,
// shortcuts, entry and both files in place and lets users write the files; the installed
// program then publishes the scale's weight; uninstalling while it runs closes it and takes
// everything away but the shop's files.
TEST(Installer, SilentInstallSetsUpEverythingAndUninstallKeepsTheShopsFiles) {
    WineSession wine;
    Installation setup(wine);
    writeBytes(wine.driveC().file("Peso.txt"), "000500");
    // Notes only: the installed program runs below and reads this file too.
    const std::string settings = "; the shop's notes\r\n";
    writeBytes(wine.driveC().file("Tolvek1s.ini"), settings);

    ASSERT_EQ(setup.install({"/PORT=COM1", "/BAUD=4800", "/PARITY=N", "/DATABITS=8", "/STOPBITS=1",
                             "/AUTOSTART=1"}),
              0)
        << wine.log();

    for (const char* name :
         {"tolvek1s.exe", "uninstall.exe", "LICENSE.txt", "README-Windows.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(setup.folder() / name)) << name;
    }
    EXPECT_TRUE(fs::is_regular_file(setup.menuShortcut()));
    const std::string settingsLink = readBytes(setup.settingsShortcut().string());
    EXPECT_TRUE(linkHolds(settingsLink, "--settings")) << setup.settingsShortcut();
    EXPECT_TRUE(linkHolds(settingsLink, kInstalledProgram)) << setup.settingsShortcut();
    const std::string startup = readBytes(setup.startupShortcut().string());
    ASSERT_GT(startup.size(), kShowCommandOffset) << setup.startupShortcut();
    EXPECT_EQ(startup[kShowCommandOffset], kShowMinimisedNotActive);

    const std::string entry = setup.registryEntry();
    for (const std::string& value :
         {registryValue("DisplayName", "REG_SZ", "Tolvek1s"),
          registryValue("DisplayVersion", "REG_SZ", TOLVEK_VERSION),
          registryValue("Publisher", "REG_SZ", "The Tolvek1s developers"),
          registryValue("DisplayIcon", "REG_SZ", kInstalledProgram),
          registryValue("InstallLocation", "REG_SZ", "C:\\Program Files\\Tolvek1s"),
          registryValue("UninstallString", "REG_SZ", "\""s + kUninstaller + "\""),
          registryValue("QuietUninstallString", "REG_SZ", "\""s + kUninstaller + "\" /S"),
          registryValue("NoModify", "REG_DWORD", "0x1"),
          registryValue("NoRepair", "REG_DWORD", "0x1")}) {
        EXPECT_TRUE(hasLine(entry, value)) << value << "\nin:\n" << entry;
    }
    // EstimatedSize in KB: at least the program's own size.
    const std::size_t sizeAt = entry.find("EstimatedSize    REG_DWORD    0x");
    ASSERT_NE(sizeAt, std::string::npos) << entry;
    EXPECT_GE(std::stoul(entry.substr(sizeAt + 32), nullptr, 16) * 1024,
              fs::file_size(setup.folder() / "tolvek1s.exe"))
        << entry;

    // mode: + port in columns 6-9, rate 11-14, parity 16, data bits 18, stop bits 20.
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    EXPECT_EQ(setup.dataFile("Peso.txt"), "000500") << "an existing weight file is kept";
    EXPECT_EQ(setup.settingsFile(), settings) << "a settings file without [port] is kept";
    const std::string log = setup.log();
    for (const char* file : {"C:\\ConfigPorta.txt", "C:\\Peso.txt"}) {
        for (const char* change : {"/grant *S-1-5-32-545:M", "/setintegritylevel M"}) {
            const std::string line = "\"C:\\windows\\system32\\icacls.exe\" \""s + file + "\" " +
                                     change + " -> exit code 0";
            EXPECT_TRUE(hasLine(log, line)) << line << "\nin:\n" << log;
        }
    }
    EXPECT_TRUE(hasLine(log, "configuration written: mode:com1,4800,n,8,1")) << log;
    EXPECT_TRUE(hasLine(log, "kept C:\\Peso.txt")) << log;

    const auto program = wine.startProgram(kInstalledProgram);
    wine.com1().write("E001250\r\n");
    EXPECT_TRUE(waitUntil([&] { return setup.dataFile("Peso.txt") == "001250"; }, kFewTicks))
        << wine.log();

    // The uninstaller returns at once and finishes from a copy of itself.
    ASSERT_EQ(wine.run(kUninstaller, {"/S"}, kSetupDeadline), 0) << wine.log();
    EXPECT_TRUE(waitUntil([&] { return !setup.registered(); }, kSetupDeadline))
        << setup.registryEntry();
    ASSERT_TRUE(program->waitForExit(kFewTicks).has_value()) << "the uninstaller closes it";
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return !fs::exists(setup.folder()); }, kSetupDeadline))
        << setup.folder();
    EXPECT_FALSE(fs::exists(setup.menuShortcut()));
    EXPECT_FALSE(fs::exists(setup.settingsShortcut()));
    EXPECT_FALSE(fs::exists(setup.startupShortcut()));
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    EXPECT_EQ(setup.dataFile("Peso.txt"), "001250");
    EXPECT_EQ(setup.settingsFile(), settings);
}

// Without port options a first install creates both files holding CR LF, as the program's
// first start would; installing again keeps a configuration changed meanwhile and the Startup
// choice; an option given later changes only its own field.
TEST(Installer, InstallingAgainKeepsTheSettings) {
    WineSession wine;
    Installation setup(wine);

    ASSERT_EQ(setup.install({"/AUTOSTART=1"}), 0) << wine.log();
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "\r\n");
    EXPECT_EQ(setup.dataFile("Peso.txt"), "\r\n");
    EXPECT_TRUE(hasLine(setup.log(), "created C:\\ConfigPorta.txt holding CR LF")) << setup.log();
    EXPECT_TRUE(hasLine(setup.log(), "created C:\\Peso.txt holding CR LF")) << setup.log();

    writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com2,2400,e,7,2\r\n");
    ASSERT_EQ(setup.install(), 0) << wine.log();
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com2,2400,e,7,2\r\n");
    EXPECT_TRUE(fs::exists(setup.startupShortcut())) << "the Startup choice is kept";

    ASSERT_EQ(setup.install({"/BAUD=9600", "/AUTOSTART=0"}), 0) << wine.log();
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com2,9600,e,7,2\r\n");
    EXPECT_FALSE(fs::exists(setup.startupShortcut()));
    EXPECT_TRUE(fs::exists(setup.menuShortcut()));
}

// An option the setup cannot use ends a silent install with exit code 2 before anything is
// installed or written. On a fresh PC it leaves nothing behind: no install folder, no shortcut,
// no file, no entry; the reason is the last line of the temporary folder's Tolvek1s-setup.log.
// Over an earlier install the reason is the last line of its install.log, and the
// configuration stays as it was.
TEST(Installer, RefusedOptionsChangeNothingAndLeaveNothingOnAFreshPc) {
    WineSession wine;
    Installation setup(wine);
    const struct {
        std::vector<std::string> options;
        std::string reason;
    } cases[] = {
        {{"/PORT=COM0"}, "the port name COM0 is not COM1 to COM255"},
        {{"/PORT=LPT1"}, "the port name LPT1 is not COM1 to COM255"},
        {{"/PORT=ABCD"}, "the port name ABCD is not COM1 to COM255"},
        {{"/PORT=COM"}, "the port name COM is not COM1 to COM255"},
        {{"/PORT=COM256"}, "the port name COM256 is not COM1 to COM255"},
        {{"/PORT=COM012"}, "the port name COM012 is not COM1 to COM255"},
        {{"/PORT=CO,1"}, "the port name CO,1 is not COM1 to COM255"},
        {{"/PORT=COM1", "/BAUD=100"}, "the rate 100 is not a whole number from 110 to 4000000"},
        {{"/PORT=COM1", "/BAUD=4000001"}, "the rate 4000001 is not a whole number from 110"},
        {{"/PORT=COM1", "/BAUD=09600"}, "the rate 09600 is not a whole number from 110"},
        {{"/PORT=COM1", "/BAUD=9600.5"}, "the rate 9600.5 is not a whole number from 110"},
        {{"/PORT=COM1", "/PARITY=x"}, "the parity x is not n, o, e, m or s"},
        {{"/PORT=COM1", "/DATABITS=9"}, "the data bits 9 are not 5, 6, 7 or 8"},
        {{"/PORT=COM1", "/STOPBITS=3"}, "the stop bits 3 are not 1, 1.5 or 2"},
        {{"/BAUD=4800"}, "no port is named"},
        {{"/AUTOSTART=yes"}, "/AUTOSTART=yes is neither 1 nor 0"},
        {{"/LIVE=2"}, "/LIVE=2 is neither 1 nor 0"},
    };
    const auto lastLine = [](const std::string& text) {
        const std::vector<std::string> lines = linesOf(text);
        return lines.empty() ? std::string() : lines.back();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.back());
        EXPECT_EQ(setup.install(c.options), 2) << wine.log();
        EXPECT_TRUE(lastLine(setup.refusalLog()).starts_with("refused: " + c.reason))
            << setup.refusalLog();
        EXPECT_FALSE(fs::exists(setup.folder()));
    }
    EXPECT_FALSE(fs::exists(setup.menuShortcut()));
    EXPECT_FALSE(fs::exists(wine.driveC().file("ConfigPorta.txt")));
    EXPECT_FALSE(fs::exists(wine.driveC().file("Peso.txt")));
    EXPECT_FALSE(setup.hasSettingsFile());
    EXPECT_FALSE(setup.registered()) << setup.registryEntry();

    ASSERT_EQ(setup.install({"/PORT=COM2", "/BAUD=4800"}), 0) << wine.log();
    for (const auto& c : cases) {
        if (c.reason == "no port is named") {
            continue;  // the installed configuration names the port
        }
        SCOPED_TRACE(c.options.back());
        EXPECT_EQ(setup.install(c.options), 2) << wine.log();
        EXPECT_TRUE(lastLine(setup.log()).starts_with("refused: " + c.reason)) << setup.log();
    }
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com2,4800,n,8,1\r\n");
    EXPECT_EQ(setup.settingsFile(), kEmptySettingsFile);
}

// Options quoted whole, as a .bat writes them ("/PORT=%PORT%"), are read as bare ones, /S
// among them; so is a value in quotes.
TEST(Installer, QuotedOptionsFromABatchFileAreReadAsBareOnes) {
    WineSession wine;
    Installation setup(wine);
    fs::copy_file(setupProgram(), wine.driveC().file("tolvek1s-setup.exe"));
    writeBytes(wine.driveC().file("install.bat"),
               "@C:\\tolvek1s-setup.exe \"/S\" \"/PORT=COM3\" \"/BAUD=2400\" /PARITY=\"e\" "
               "\"/LIVE=0\"\r\n"
               "@exit /b %ERRORLEVEL%\r\n");
    EXPECT_EQ(wine.run("cmd", {"/c", "C:\\install.bat"}, kSetupDeadline), 0) << wine.log();
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com3,2400,e,8,1\r\n") << setup.log();
    EXPECT_FALSE(linkHolds(readBytes(setup.menuShortcut().string()), "--live"));
}

// Port settings the port line's fixed columns hold (COM1 to COM9, a rate from 1200 to 9600, one
// or two stop bits) go into ConfigPorta.txt as before and into no settings file; any others
// go into a new Tolvek1s.ini's [port] section, and ConfigPorta.txt is created as the program's
// first start would, for the scale's other settings. Users may write the settings file, which
// is made holding only its comment line when no setting goes into it.
TEST(Installer, SettingsTheColumnsCannotHoldGoToTheSettingsFile) {
    WineSession wine;
    Installation setup(wine);
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string configuration;  // ConfigPorta.txt
        Keys port;                  // the settings file's [port], none when it is empty
    } rows[] = {
        {"port and rate the columns hold",
         {"/PORT=COM3", "/BAUD=9600"},
         "mode:com3,9600,n,8,1\r\n",
         {}},
        {"port above COM9",
         {"/PORT=COM12", "/BAUD=19200"},
         "\r\n",
         portSettings("COM12", "19200", "None", "8", "1")},
        {"highest port and rate",
         {"/PORT=com255", "/BAUD=4000000", "/PARITY=m", "/DATABITS=7", "/STOPBITS=2"},
         "\r\n",
         portSettings("COM255", "4000000", "Mark", "7", "2")},
        {"rate above 9600",
         {"/PORT=COM3", "/BAUD=115200", "/PARITY=even"},
         "\r\n",
         portSettings("COM3", "115200", "Even", "8", "1")},
        {"rate below 1200",
         {"/PORT=COM2", "/BAUD=110", "/PARITY=Odd"},
         "\r\n",
         portSettings("COM2", "110", "Odd", "8", "1")},
        {"one and a half stop bits",
         {"/PORT=COM2", "/DATABITS=5", "/STOPBITS=1.5"},
         "\r\n",
         portSettings("COM2", "9600", "None", "5", "1.5")},
        {"parity as a word on columns",
         {"/PORT=COM4", "/BAUD=2400", "/PARITY=space"},
         "mode:com4,2400,s,8,1\r\n",
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(wine.driveC().file("ConfigPorta.txt"));
        fs::remove(wine.driveC().file("Tolvek1s.ini"));
        ASSERT_EQ(setup.install(row.options), 0) << wine.log();
        EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), row.configuration);
        const std::string log = setup.lastRunsLog();
        const std::string grant =
            "\"C:\\windows\\system32\\icacls.exe\" \"C:\\Tolvek1s.ini\" /grant *S-1-5-32-545:M "
            "-> exit code 0";
        EXPECT_TRUE(hasLine(log, grant)) << log;
        if (row.port.empty()) {
            EXPECT_EQ(setup.settingsFile(), kEmptySettingsFile);
        } else {
            EXPECT_EQ(setup.settingsFile(), newSettingsFile(row.port));
            const std::string written =
                "settings written to C:\\Tolvek1s.ini: [port] device = " + row.port.at("device") +
                ", rate = " + row.port.at("rate");
            EXPECT_NE(log.find(written), std::string::npos) << written << "\nin:\n" << log;
        }
    }
}

// An existing settings file keeps its other sections and comments: the setup program sets the
// [port] keys in it, reads them back as the settings in force (an option given later changes
// only its own key), keeps them when no option is given, and takes the section away again
// when the columns can hold the settings chosen; the rest of the file stays.
TEST(Installer, TheSettingsFileKeepsItsOtherSectionsAndGivesWayToTheColumns) {
    WineSession wine;
    Installation setup(wine);
    const Keys scale{{"profile", "weigh-on-ask"}, {"ask-every", "500"}};
    writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com2,2400,e,7,2\r\n");
    writeBytes(wine.driveC().file("Tolvek1s.ini"),
               "# the shop's own notes\r\n[Scale]\r\nprofile = weigh-on-ask\r\nASK-EVERY=500\r\n");
    const auto sectionsAre = [&](const Keys& port) {
        const std::string text = setup.settingsFile();
        EXPECT_TRUE(text.starts_with("# the shop's own notes\r\n")) << text;
        EXPECT_EQ(iniSection(text, "scale"), scale) << text;
        EXPECT_EQ(iniSection(text, "port"), port) << text;
    };

    ASSERT_EQ(setup.install({"/PORT=COM12"}), 0) << wine.log();
    sectionsAre(portSettings("COM12", "2400", "Even", "7", "2"));
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com2,2400,e,7,2\r\n");

    ASSERT_EQ(setup.install({"/BAUD=38400"}), 0) << wine.log();
    sectionsAre(portSettings("COM12", "38400", "Even", "7", "2"));

    ASSERT_EQ(setup.install(), 0) << wine.log();
    sectionsAre(portSettings("COM12", "38400", "Even", "7", "2"));
    EXPECT_TRUE(hasLine(setup.lastRunsLog(),
                        "settings kept: now: COM12, 38400, Even, 7, 2 from C:\\Tolvek1s.ini"))
        << setup.log();

    // The port alone fits, the rate does not: still the settings file.
    ASSERT_EQ(setup.install({"/PORT=COM3"}), 0) << wine.log();
    sectionsAre(portSettings("COM3", "38400", "Even", "7", "2"));
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com2,2400,e,7,2\r\n");

    ASSERT_EQ(setup.install({"/BAUD=9600"}), 0) << wine.log();
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com3,9600,e,7,2\r\n");
    sectionsAre({});
    EXPECT_EQ(setup.settingsFile().find("[port]"), std::string::npos) << setup.settingsFile();
    EXPECT_TRUE(hasLine(setup.lastRunsLog(),
                        "removed the [port] section of C:\\Tolvek1s.ini: it "
                        "would win over C:\\ConfigPorta.txt"))
        << setup.log();

    // A file the setup program made holds nothing but the comment once its section is gone.
    fs::remove(wine.driveC().file("Tolvek1s.ini"));
    ASSERT_EQ(setup.install({"/PORT=COM12"}), 0) << wine.log();
    ASSERT_TRUE(setup.hasSettingsFile());
    ASSERT_EQ(setup.install({"/PORT=COM4", "/BAUD=4800"}), 0) << wine.log();
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com4,4800,e,7,2\r\n");
    EXPECT_TRUE(setup.settingsFile().starts_with(kEmptySettingsFile)) << setup.settingsFile();
    EXPECT_EQ(setup.settingsFile().find("[port]"), std::string::npos) << setup.settingsFile();
}

// The ports Windows reports, as a serial driver lists them; written into the copy's registry
// before its server starts (the key is volatile: `reg add` cannot make it).
void reportSerialPorts(const WineSession& wine, const std::vector<std::string>& ports) {
    std::string key = "\n[Hardware\\\\Devicemap\\\\Serialcomm] 1700000000\n";
    for (std::size_t i = 0; i < ports.size(); ++i) {
        key += "\"\\\\Device\\\\Serial" + std::to_string(i) + "\"=\"" + ports[i] + "\"\n";
    }
    std::ofstream(wine.prefix() + "/system.reg", std::ios::app) << key;
}

// The setup program's pages, driven by keyboard as a shop user would. Each page names itself in
// the setup's title; its message boxes are titled alone. Keys go to a window once it shows, so
// that none is lost while the next page is being built, and again while `done` stays false: a
// loaded Wine may drop keys sent as a window activates, so each sequence leaves the same state
// when it is sent twice.
class SetupWindows {
  public:
    static constexpr char kPage[] = "Tolvek1s Setup: ";
    static constexpr char kScalePort[] = "Tolvek1s Setup: Scale port";

    SetupWindows(WineSession& wine, Installation& setup) : wine_(wine), setup_(setup) {}

    bool shows(const std::string& title) const { return !wine_.windowsTitled(title).empty(); }

    bool keysTo(const std::string& title, const std::vector<std::string>& keys,
                const std::function<bool()>& done) {
        for (int attempt = 0; attempt < kKeyAttempts; ++attempt) {
            std::string window;
            waitUntil(
                [&] {
                    const std::vector<std::string> windows = wine_.windowsTitled(title);
                    window = windows.empty() ? "" : windows.back();
                    return done() || !window.empty();
                },
                kSetupDeadline);
            if (done()) {
                return true;
            }
            if (window.empty()) {
                break;
            }
            std::vector<std::string> args{"windowactivate", "--sync", window, "key"};
            args.insert(args.end(), keys.begin(), keys.end());
            wine_.xdotool(std::move(args));
            if (waitUntil(done, kKeysTakeEffect)) {
                return true;
            }
        }
        ADD_FAILURE() << "the keys sent to " << title << " took no effect\n" << wine_.log();
        return false;
    }

    // From the licence to the port page, by the buttons' access keys ("I &Agree", "&Next >"),
    // which work wherever the page has put the focus.
    bool toPortPage() {
        const std::string page = kPage;
        return keysTo(page + "Licence", {"alt+a"}, [&] { return shows(page + "Options"); }) &&
               keysTo(page + "Options", {"alt+n"}, [&] { return shows(kScalePort); });
    }

    // Close, once the files are in place; each try waits a moment for the setup to end.
    void closeWhenInstalled(SpawnedProcess& program) {
        ASSERT_TRUE(waitUntil([&] { return setup_.registered(); }, kSetupDeadline)) << wine_.log();
        for (int attempt = 0; attempt < 20 && !program.waitForExit(1500ms).has_value(); ++attempt) {
            const std::vector<std::string> finished = wine_.windowsTitled("Tolvek1s Setup.*");
            if (!finished.empty()) {
                wine_.xdotool({"windowactivate", "--sync", finished.back(), "key", "Return"});
            }
        }
        ASSERT_TRUE(program.waitForExit(kFewTicks).has_value()) << wine_.log();
        EXPECT_EQ(program.exitCode(), 0);
    }

  private:
    WineSession& wine_;
    Installation& setup_;
};

// The port page as a shop user meets it, by keyboard: it lists the ports Windows reports
// (COM12 among them) before COM1 to COM9, refuses a name that is no port with a message and
// stays open, and writes the settings chosen: in the port line when its columns hold them, in
// the settings file when they do not.
TEST(Installer, PortPageRefusesAnUnknownPortNameAndWritesTheChosenSettings) {
    WineSession wine;
    Installation setup(wine);
    reportSerialPorts(wine, {"COM12", "COM4"});
    writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com1,4800,n,8,2\r\n");
    SetupWindows windows(wine, setup);
    const std::string scalePort = SetupWindows::kScalePort;
    const std::string message = "Tolvek1s Setup";
    // The port box takes a typed name; Up as often as the list is long reaches its first
    // port, which Down leaves for the next.
    const std::vector<std::string> firstPort(12, "Up");
    const auto joined = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };

    const auto first = wine.startProgram(setupProgram());
    ASSERT_TRUE(windows.toPortPage());
    // The new settings, a port typed in that no COM port is: refused with a message.
    ASSERT_TRUE(windows.keysTo(
        scalePort, {"alt+u", "alt+p", "Home", "shift+End", "c", "o", "m", "2", "5", "6", "alt+i"},
        [&] { return windows.shows(message); }))
        << "no message about COM256";
    ASSERT_TRUE(windows.keysTo(message, {"Return"}, [&] { return !windows.shows(message); }));
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com1,4800,n,8,2\r\n");

    // COM4, 9600, space, 5, 2: the second port, the fourth rate and the ends of the lists.
    ASSERT_TRUE(windows.keysTo(scalePort,
                               joined({{"alt+p"},
                                       firstPort,
                                       {"Down", "alt+r", "Home", "Down", "Down", "Down", "alt+a",
                                        "End", "alt+d", "Home", "alt+s", "End", "alt+i"}}),
                               [&] { return !windows.shows(scalePort); }));
    windows.closeWhenInstalled(*first);
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com4,9600,s,5,2\r\n") << setup.log();
    EXPECT_EQ(setup.settingsFile(), kEmptySettingsFile);

    // COM12, 115200, none, 8, 1.5: the first port, the last rate, the middle stop bits.
    const auto second = wine.startProgram(setupProgram());
    ASSERT_TRUE(windows.toPortPage());
    ASSERT_TRUE(windows.keysTo(scalePort,
                               joined({{"alt+u", "alt+p"},
                                       firstPort,
                                       {"alt+r", "End", "alt+a", "Home", "alt+d", "End", "alt+s",
                                        "Home", "Down", "alt+i"}}),
                               [&] { return !windows.shows(scalePort); }));
    windows.closeWhenInstalled(*second);
    EXPECT_EQ(setup.dataFile("ConfigPorta.txt"), "mode:com4,9600,s,5,2\r\n") << setup.log();
    // The first run made the file with its comment alone; Windows' INI writer added the keys.
    const std::string settings = setup.settingsFile();
    EXPECT_TRUE(settings.starts_with(kEmptySettingsFile)) << settings;
    EXPECT_EQ(iniSection(settings, "port"), portSettings("COM12", "115200", "None", "8", "1.5"))
        << setup.log();
}

// A device of the device tree as Windows lists a serial adapter: its friendly name, and the
// port its "Device Parameters" name; written into the copy's registry before its server starts.
void addSerialDevice(const WineSession& wine, const std::string& instance,
                     const std::string& friendlyName, const std::string& port) {
    const std::string key = "System\\\\CurrentControlSet\\\\Enum\\\\" + instance;
    std::ofstream(wine.prefix() + "/system.reg", std::ios::app)
        << "\n[" << key << "] 1700000000\n\"FriendlyName\"=\"" << friendlyName << "\"\n"
        << "\n[" << key << "\\\\Device Parameters] 1700000000\n\"PortName\"=\"" << port << "\"\n";
}

// The port page's port list, as the page shows it: the selected item's index, the text of the
// port box and the items in order (the first combo box of the page).
struct PortList {
    int selected = -2;
    std::string text;
    std::vector<std::string> items;
};

PortList readPortList(const WineSession& wine) {
    const std::string output = wine.windowsProgramOutput(
        windowsBuildDir() + "/tests/combo_box_items.exe", {SetupWindows::kScalePort});
    PortList list;
    int boxes = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with("combo ")) {
            if (++boxes > 1) {
                break;
            }
            const std::size_t space = line.find(' ', 6);
            list.selected = std::stoi(line.substr(6, space - 6));
            list.text = space == std::string::npos ? "" : line.substr(space + 1);
        } else if (line.starts_with("item ") && boxes == 1) {
            list.items.push_back(line.substr(5));
        }
    }
    return list;
}

// The port page lists each port once: the COM ports Windows reports, in its order and by
// their devices' names when the device tree has them, then the rest of COM1 to COM9 without a
// gap; the port in force is selected (in any letter case, the whole name: com1 is not COM10).
// With COM1 reported first the page still shows (it once hung in its loops).
TEST(Installer, PortPageListsEachPortOnceAndSelectsThePortInForce) {
    const std::vector<std::string> rest{"COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};
    const auto then = [&](std::vector<std::string> first) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const struct {
        const char* name;
        std::vector<std::string> reported;
        std::string configuration;  // ConfigPorta.txt
        std::string settings;       // Tolvek1s.ini, none when empty
        bool adapterOnCom10;        // the device tree names COM10's device
        PortList shown;
    } rows[] = {
        {"COM1 reported first",
         {"COM1", "COM3"},
         "mode:com3,4800,n,8,2\r\n",
         "",
         false,
         {1, "COM3", then({"COM1", "COM3", "COM2"})}},
        {"COM3 and COM10 reported",
         {"COM3", "COM10"},
         "mode:com1,4800,n,8,2\r\n",
         "",
         false,
         {2, "COM1", then({"COM3", "COM10", "COM1", "COM2"})}},
        {"none reported",
         {},
         "mode:COM2,4800,n,8,2\r\n",
         "",
         false,
         {1, "COM2", then({"COM1", "COM2", "COM3"})}},
        {"a device's name, COM10 from the settings file",
         {"COM10", "COM2", "CNCA0"},
         "mode:com1,4800,n,8,2\r\n",
         "[port]\r\ndevice = COM10\r\nrate = 19200\r\n",
         true,
         {0, "USB Serial Port (COM10)", then({"USB Serial Port (COM10)", "COM2", "COM1", "COM3"})}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WineSession wine;
        Installation setup(wine);
        reportSerialPorts(wine, row.reported);
        if (row.adapterOnCom10) {
            addSerialDevice(wine, "FTDIBUS\\\\VID_0403+PID_6001+A10K1234A\\\\0000",
                            "USB Serial Port (COM10)", "COM10");
        }
        writeBytes(wine.driveC().file("ConfigPorta.txt"), row.configuration);
        if (!row.settings.empty()) {
            writeBytes(wine.driveC().file("Tolvek1s.ini"), row.settings);
        }
        SetupWindows windows(wine, setup);
        const auto program = wine.startProgram(setupProgram());
        ASSERT_TRUE(windows.toPortPage()) << "the port page does not show";
        PortList shown;
        EXPECT_TRUE(waitUntil(
            [&] {
                shown = readPortList(wine);
                return !shown.items.empty();
            },
            kSetupDeadline));
        EXPECT_EQ(shown.items, row.shown.items);
        EXPECT_EQ(shown.selected, row.shown.selected);
        EXPECT_EQ(shown.text, row.shown.text);
    }
}

// Installing over a running Tolvek1s closes it and starts it again once installed, silently
// too, in the publishing mode chosen and minimised when its window was; it publishes the
// scale's weight again.
TEST(Installer, AnUpdateStartsTheRunningProgramAgain) {
    WineSession wine;
    Installation setup(wine);
    ASSERT_EQ(setup.install({"/PORT=COM1", "/BAUD=4800"}), 0) << wine.log();
    // The scale streams a new weight until it reaches the weight file: a copy that has just
    // started may empty the port's queue as it opens it.
    std::string weight = "001000";
    const auto publishes = [&] {
        weight = std::to_string(std::stoi(weight) + 1);
        weight.insert(0, 6 - weight.size(), '0');
        int polls = 0;
        return waitUntil(
            [&] {
                if (polls++ % 40 == 0) {
                    wine.com1().write("E" + weight + "\r\n");
                }
                return setup.dataFile("Peso.txt") == weight;
            },
            kFewTicks);
    };
    const auto running = wine.startProgram(kInstalledProgram);
    ASSERT_TRUE(publishes()) << wine.log();

    ASSERT_EQ(setup.install(), 0) << wine.log();
    ASSERT_TRUE(running->waitForExit(kFewTicks).has_value()) << "the setup closes it";
    std::string log = setup.lastRunsLog();
    EXPECT_TRUE(hasLine(log, "closing the running Tolvek1s (it starts again once installed)"))
        << log;
    EXPECT_TRUE(hasLine(log, "started Tolvek1s again: tolvek1s.exe --live")) << log;
    EXPECT_FALSE(fs::exists(setup.folder() / "Tolvek1s (restart).lnk"));
    EXPECT_TRUE(publishes()) << "the program runs again\n" << wine.log();

    // Its user minimises it; the next update starts it minimised, now once a second.
    std::string window;
    ASSERT_TRUE(waitUntil([&] { return !(window = wine.mainWindow()).empty(); }, kFewTicks));
    wine.xdotool({"windowminimize", "--sync", window});
    ASSERT_EQ(setup.install({"/LIVE=0"}), 0) << wine.log();
    log = setup.lastRunsLog();
    EXPECT_TRUE(hasLine(log, "started Tolvek1s again: tolvek1s.exe --minimized")) << log;
    EXPECT_TRUE(publishes()) << "the program runs again\n" << wine.log();
    EXPECT_EQ(wine.mainWindow(), "") << "its window is not shown";
}

// The publishing mode goes into the shortcuts' arguments (--live or none) and the uninstall
// entry; an install without /LIVE keeps the last one, and a first install chooses live.
TEST(Installer, ThePublishingModeGoesIntoTheShortcutsAndIsKept) {
    WineSession wine;
    Installation setup(wine);
    const auto shortcutsAre = [&](bool live) {
        EXPECT_EQ(linkHolds(readBytes(setup.menuShortcut().string()), "--live"), live);
        const std::string settingsLink = readBytes(setup.settingsShortcut().string());
        EXPECT_EQ(linkHolds(settingsLink, "--live --settings"), live);
        EXPECT_TRUE(linkHolds(settingsLink, "--settings"));
        const std::string startup = readBytes(setup.startupShortcut().string());
        EXPECT_EQ(linkHolds(startup, "--live --minimized"), live);
        EXPECT_TRUE(linkHolds(startup, "--minimized"));
        EXPECT_TRUE(hasLine(setup.registryEntry(),
                            registryValue("PublishLive", "REG_DWORD", live ? "0x1" : "0x0")))
            << setup.registryEntry();
    };
    const struct {
        std::vector<std::string> options;
        bool live;
    } runs[] = {
        {{"/AUTOSTART=1"}, true}, {{"/LIVE=0"}, false}, {{}, false},
        {{"/LIVE=1"}, true},      {{}, true},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.options.empty() ? "no option" : run.options.back());
        ASSERT_EQ(setup.install(run.options), 0) << wine.log();
        shortcutsAre(run.live);
    }
}

}  // namespace
}  // namespace tolvek::e2e
