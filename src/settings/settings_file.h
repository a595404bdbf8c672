#pragma once
// What the settings file says, read from its lines: the [port] section's port settings, the
// program options of [scale] and [publish] (each as the long option of the same name), and
// the lines that could not be read.
//
//   [scale]    profile (--scale), request, frame-end, pattern, tare, zero, ask-every
//   [publish]  live, stable-only (yes/no, true/false, on/off, 1/0), dash-after, log, serve,
//              allow-origin (origins separated by blanks)
//
// The last line of a key wins. A line that cannot be read is named with its number and key
// and the rest of the file still applies. The file's name is fixed: kSettingsFileName, in
// the folder of the port configuration file.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_text.h"
#include "settings/port_overrides.h"

namespace tolvek {

inline constexpr char kSettingsFileName[] = "Tolvek1s.ini";
inline constexpr char kSettingsComment[] =
    "Tolvek1s settings: they win over ConfigPorta.txt, the command line wins over them.";

// How a program option's value is written on the command line.
enum class OptionForm {
    Flag,    // yes: --NAME; no: nothing
    Value,   // --NAME VALUE
    Values,  // --NAME V once for each blank-separated value
};

struct OptionKey {
    std::string_view section;
    std::string_view key;
    OptionForm form;
    std::string_view option;  // the long option's name, without dashes
};

// The program options the settings file holds, in the order they are written.
const std::vector<OptionKey>& optionKeys();

// A program option as the file gives it.
struct OptionSetting {
    OptionKey key;
    std::string value;  // as written; a flag's value is "yes" or "no" once read
    int line = 0;
    bool operator==(const OptionSetting& other) const {
        return key.key == other.key.key && value == other.value;
    }
};

struct SettingsProblem {
    int line = 0;
    std::string key;  // "" when the line has none
    std::string text;
    bool operator==(const SettingsProblem&) const = default;
};

// At most this many problems are kept of one reading, the rest counted.
inline constexpr std::size_t kMostProblems = 20;

struct SettingsFile {
    PortOverrides port;
    std::vector<OptionSetting> options;  // one per key, the last line's
    std::vector<SettingsProblem> problems;
    std::size_t problemsLeftOut = 0;
    bool hasText = false;  // any byte beyond blanks and line ends
    bool operator==(const SettingsFile&) const = default;

    // The option's value, or nullptr when the file does not give it.
    const OptionSetting* option(std::string_view key) const;
    void addProblem(SettingsProblem problem);
};

// Reads the file's lines as the bytes come: feed() each block, then finish().
class SettingsFileParser {
  public:
    SettingsFileParser();
    void feed(std::string_view bytes) { scanner_.feed(bytes); }
    SettingsFile finish();

  private:
    void take(const IniLine& line);

    IniScanner scanner_;
    SettingsFile file_;
};

SettingsFile parseSettingsText(std::string_view text);

// "PATH line N, KEY: TEXT" (without the key part when the line has none).
std::string problemText(const std::string& path, const SettingsProblem& problem);

}  // namespace tolvek
