/*
 * Turns the lines of a settings file into port overrides, program options and a list of problems.
 * As bytes are fed, the scanner calls take() for settings and malformed lines; take() passes
 * [port] lines to takePortSetting() and looks the others up in the optionKeys() table. A refused
 * line becomes a problem and reading goes on. finish() reads the last line and gives the result
 * away, so call it once, after the last feed().
 */
#include "settings/settings_file.h"

#include <algorithm>

#include "base/ascii_case.h"

namespace tolvek {
namespace {

// A flag's value read as "yes" or "no"; "" when it is neither.
std::string flagValue(std::string_view value) {
    // Every accepted spelling becomes one of two words, so changing "on" to "true" in the file
    // does not make the option differ.
    for (const std::string_view yes : {"yes", "true", "on", "1"}) {
        if (equalIgnoringAsciiCase(value, yes)) {
            return "yes";
        }
    }
    for (const std::string_view no : {"no", "false", "off", "0"}) {
        if (equalIgnoringAsciiCase(value, no)) {
            return "no";
        }
    }
    return {};
}

}  // namespace

// The table decides which settings take() accepts outside [port]. A key must be unique across
// sections, because option() and the duplicate check in take() search by key alone. The entries
// view string literals, so copies of them stay valid for the whole run. Only "profile" maps to a
// long option of another name, "scale".
const std::vector<OptionKey>& optionKeys() {
    static const std::vector<OptionKey> keys = {
        {"scale", "profile", OptionForm::Value, "scale"},
        {"scale", "request", OptionForm::Value, "request"},
        {"scale", "frame-end", OptionForm::Value, "frame-end"},
        {"scale", "pattern", OptionForm::Value, "pattern"},
        {"scale", "tare", OptionForm::Value, "tare"},
        {"scale", "zero", OptionForm::Value, "zero"},
        {"scale", "ask-every", OptionForm::Value, "ask-every"},
        {"publish", "live", OptionForm::Flag, "live"},
        {"publish", "stable-only", OptionForm::Flag, "stable-only"},
        {"publish", "dash-after", OptionForm::Value, "dash-after"},
        {"publish", "log", OptionForm::Value, "log"},
        {"publish", "serve", OptionForm::Value, "serve"},
        {"publish", "allow-origin", OptionForm::Values, "allow-origin"},
        {"publish", "mqtt", OptionForm::Value, "mqtt"},
        {"publish", "mqtt-password-file", OptionForm::Value, "mqtt-password-file"},
        {"publish", "mqtt-commands", OptionForm::Flag, "mqtt-commands"},
    };
    return keys;
}

const OptionSetting* SettingsFile::option(std::string_view key) const {
    // An exact comparison is enough: take() stores the table's spelling of the key, not the
    // file's. The pointer returned goes stale when options changes.
    const auto found = std::find_if(options.begin(), options.end(),
                                    [key](const OptionSetting& o) { return o.key.key == key; });
    return found == options.end() ? nullptr : &*found;
}

void SettingsFile::addProblem(SettingsProblem problem) {
    // With 25 problems, the first 20 are kept and problemsLeftOut ends at 5.
    if (problems.size() < kMostProblems) {
        problems.push_back(std::move(problem));
    } else {
        ++problemsLeftOut;
    }
}

// The callback holds this parser's address, so a copied or moved parser would still fill the
// original's file_.
SettingsFileParser::SettingsFileParser() : scanner_([this](const IniLine& line) { take(line); }) {}

void SettingsFileParser::take(const IniLine& line) {
    if (!line.problem.empty()) {
        file_.addProblem({line.number, line.key, line.problem});
        return;
    }
    // Handled before the table lookup because the table has no [port] entries; a refused key here
    // is reported by takePortSetting().
    if (equalIgnoringAsciiCase(line.section, "port")) {
        if (std::string problem = takePortSetting(line.key, line.value, file_.port);
            !problem.empty()) {
            file_.addProblem({line.number, line.key, std::move(problem)});
        }
        return;
    }
    const auto& keys = optionKeys();
    const auto key = std::find_if(keys.begin(), keys.end(), [&line](const OptionKey& k) {
        return equalIgnoringAsciiCase(line.section, k.section) &&
               equalIgnoringAsciiCase(line.key, k.key);
    });
    if (key == keys.end()) {
        // Tells a misspelt key from a misspelt section, so the message can name the part to
        // correct.
        const bool knownSection = line.section.empty()
                                      ? false
                                      : std::any_of(keys.begin(), keys.end(), [&](const auto& k) {
                                            return equalIgnoringAsciiCase(line.section, k.section);
                                        });
        file_.addProblem({line.number, line.key,
                          line.section.empty() ? "a setting needs a section: [port], [scale] or "
                                                 "[publish]"
                          : knownSection ? "not a setting of [" + line.section + "]"
                                         : "[" + line.section + "] is not a section of this file"});
        return;
    }
    std::string value = line.value;
    if (key->form == OptionForm::Flag) {
        // "Live = ON" is stored as "yes". An empty result means an unknown word, and the line then
        // leaves an earlier valid one in force.
        value = flagValue(line.value);
        if (value.empty()) {
            file_.addProblem({line.number, line.key, "needs yes or no"});
            return;
        }
    }
    const auto same = std::find_if(file_.options.begin(), file_.options.end(),
                                   [&](const OptionSetting& o) { return o.key.key == key->key; });
    // Erasing and appending, rather than overwriting, puts the option at the place of its last
    // line. Comparing two readings depends on this order too.
    if (same != file_.options.end()) {
        file_.options.erase(same);
    }
    file_.options.push_back({*key, std::move(value), line.number});
}

SettingsFile SettingsFileParser::finish() {
    // Must come before sawText() and the move, since it may still deliver a last line through
    // take().
    scanner_.finish();
    file_.hasText = scanner_.sawText();
    return std::move(file_);
}

SettingsFile parseSettingsText(std::string_view text) {
    SettingsFileParser parser;
    parser.feed(text);
    return parser.finish();
}

std::string problemText(const std::string& path, const SettingsProblem& problem) {
    std::string text = path + " line " + std::to_string(problem.line) + ", ";
    if (!problem.key.empty()) {
        text += problem.key + ": ";
    }
    return text + problem.text;
}

}  // namespace tolvek
