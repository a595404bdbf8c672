/*
 * Turns the settings file and the port configuration file into the dialog's values, and the
 * dialog's values back into both files. Reading lays the settings file over the columns field by
 * field, and a field missing from both gets what its converter makes of empty text. Saving passes
 * the choice through checks of its characters, port fields and options and a trial on the form's
 * port, and writes only after these have passed. Problems travel as returned text, "" meaning no
 * objection. The form is fetched through the getter at each use, as it may have gone since the
 * last call.
 */
#include "app/program_settings_session.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "app/settings_arguments.h"
#include "base/failure.h"
#include "base/ascii_case.h"
#include "scale/port_config.h"
#include "scale/scale_profile.h"
#include "settings/settings_file_reader.h"

namespace tolvek {
namespace {

// The port's CustomBaudRate, which the columns' "Custom" rate stands for.
constexpr std::int32_t kColumnsCustomRate = 9600;

// The dialog's names for the fields, as its problems name them.
struct ChoiceField {
    std::string_view name;
    std::string SettingsChoice::*member;
};
// Checked in this order, so of several bad fields the first one here is reported.
constexpr ChoiceField kPortFields[] = {
    {"device", &SettingsChoice::device},      {"rate", &SettingsChoice::rate},
    {"parity", &SettingsChoice::parity},      {"data-bits", &SettingsChoice::dataBits},
    {"stop-bits", &SettingsChoice::stopBits},
};

// What the settings file says now; nothing when it is absent or cannot be read.
SettingsFile readSettings(const TextFiles& files, const std::string& path) {
    SettingsFileReader reader(files, path);
    reader.refresh();
    return reader.current();
}

// The configuration file's columns; empty ones when it is absent or cannot be read (the
// dialog then opens with the defaults).
PortSettings readColumns(const TextFiles& files, const std::string& path) {
    ConfigLineScanner lines;
    try {
        if (files.exists(path)) {
            files.readInBlocks(path,
                               [&lines](std::string_view block) { return lines.feed(block); });
        }
    } catch (const Failure&) {
        // Blocks scanned before the failure are dropped as well, so a half-read file gives the
        // defaults and not a line cut short.
        return {};
    }
    return lines.hasLine() ? cutPortSettings(lines.lastLine()) : PortSettings{};
}

// The choice's port as the settings file would give it; "" or what is wrong.
std::string portOf(const SettingsChoice& choice, PortOverrides& port) {
    // Stops at the first field with a problem, which leaves `port` filled only in part: it is for
    // use only when "" comes back.
    for (const ChoiceField& field : kPortFields) {
        const std::string problem = takePortSetting(field.name, choice.*field.member, port);
        if (!problem.empty()) {
            return std::string(field.name) + ": " + problem;
        }
    }
    return {};
}

OptionSetting optionSetting(std::string_view key, std::string value) {
    const auto& keys = optionKeys();
    const auto found =
        std::find_if(keys.begin(), keys.end(), [key](const OptionKey& k) { return k.key == key; });
    return OptionSetting{*found, std::move(value), 0};
}

// The keys the dialog edits; the file's other options (the scale profile's parts, the broker)
// are kept as they are.
constexpr std::array<std::string_view, 7> kDialogKeys = {
    "profile", "live", "stable-only", "dash-after", "log", "serve", "allow-origin"};

// The dialog's options, with the file's other options kept.
std::vector<OptionSetting> optionsOf(const SettingsChoice& choice, const SettingsFile& file) {
    std::vector<OptionSetting> options;
    // An empty value adds no option, so clearing a field in the dialog takes its setting out of
    // the file.
    const auto given = [&options](std::string_view key, const std::string& value) {
        if (!value.empty()) {
            options.push_back(optionSetting(key, value));
        }
    };
    given("profile", choice.profile);
    // The two switches are never empty, so the file states them even when they are off.
    given("live", choice.live ? "yes" : "no");
    given("stable-only", choice.stableOnly ? "yes" : "no");
    given("dash-after", choice.dashAfter);
    given("log", choice.log);
    given("serve", choice.serve);
    given("allow-origin", choice.allowOrigin);
    for (const OptionSetting& kept : file.options) {
        // `options` grows as the loop runs, so this also drops the repeats of a kept key: the
        // first one stays.
        const bool edited = std::any_of(options.begin(), options.end(),
                                        [&](const auto& o) { return o.key.key == kept.key.key; });
        // Needed for cleared fields: with "log" emptied, no "log" is in `options`, and without
        // this test the file's old value would come back.
        const bool dialogKey =
            std::find(kDialogKeys.begin(), kDialogKeys.end(), kept.key.key) != kDialogKeys.end();
        if (!edited && !dialogKey) {
            options.push_back(kept);
        }
    }
    return options;
}

// All five values of `port` must be set, as they are dereferenced here; save calls this only after
// portOf has found no problem.
std::string settingsText(const PortOverrides& port, const std::vector<OptionSetting>& options) {
    std::vector<IniSection> sections{{"port", {}}, {"scale", {}}, {"publish", {}}};
    sections[0].settings = {{"device", *port.device},
                            {"rate", std::to_string(*port.rate)},
                            {"parity", parityName(*port.parity)},
                            {"data-bits", dataBitsName(*port.dataBits)},
                            {"stop-bits", stopBitsName(*port.stopBits)}};
    // Going by optionKeys() outside and the options inside gives the file a fixed order of keys,
    // whatever order the options were gathered in.
    for (const OptionKey& key : optionKeys()) {
        for (const OptionSetting& option : options) {
            if (option.key.key == key.key) {
                IniSection& section = key.section == "scale" ? sections[1] : sections[2];
                section.settings.push_back({std::string(key.key), option.value});
            }
        }
    }
    return iniText(kSettingsComment, sections);
}

// A value that a line of the file could not hold.
std::string controlCharacterIn(const SettingsChoice& choice) {
    const std::pair<std::string_view, const std::string*> fields[] = {
        {"device", &choice.device}, {"rate", &choice.rate},   {"dash-after", &choice.dashAfter},
        {"log", &choice.log},       {"serve", &choice.serve}, {"allow-origin", &choice.allowOrigin},
    };
    for (const auto& [name, value] : fields) {
        // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61, below 0x20, and
        // an accented letter in a path would be refused. A line feed, 0x0A, is what must be
        // caught, since it would split the setting over two lines.
        if (std::any_of(value->begin(), value->end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            return std::string(name) + ": cannot hold control characters";
        }
    }
    return {};
}

}  // namespace

std::string configLineFor(const SettingsChoice& choice) {
    // The rate has to survive a round trip through the named rates: an unnamed "1234" becomes
    // custom, which is given the value 0 here, and "0" differs from "1234". "COM10", "115200" and
    // stop bits "1.5" fail on length alone.
    const bool fits =
        choice.device.size() == 4 && choice.rate.size() == 4 &&
        std::to_string(baudRateValue(baudRateFromText(choice.rate), 0)) == choice.rate &&
        choice.stopBits.size() == 1 && choice.dataBits.size() == 1 && !choice.parity.empty();
    if (!fits) {
        return {};
    }
    // Only the parity's first letter is written, in lower case: COM3, 9600, "None", 8 and 1 give
    // "mode:COM3,9600,n,8,1".
    const char parity = static_cast<char>(upperAscii(choice.parity[0]) - 'A' + 'a');
    return "mode:" + choice.device + "," + choice.rate + "," + parity + "," + choice.dataBits +
           "," + choice.stopBits;
}

// `files` is kept by reference and must outlive the session; the other arguments are moved in.
ProgramSettingsSession::ProgramSettingsSession(const TextFiles& files, FormFiles paths,
                                               ProgramDefaults defaults, PortLister ports,
                                               FormGetter form)
    : files_(files),
      paths_(std::move(paths)),
      defaults_(std::move(defaults)),
      ports_(std::move(ports)),
      form_(std::move(form)) {}

SettingsChoice ProgramSettingsSession::current() const {
    const SettingsFile file = readSettings(files_, paths_.settingsPath);
    const PortSettings columns = readColumns(files_, paths_.configPath);
    const PortOverrides& port = file.port;
    const auto option = [&file](std::string_view key) {
        const OptionSetting* setting = file.option(key);
        return setting != nullptr ? setting->value : std::string();
    };
    SettingsChoice choice;
    choice.device = port.device.value_or(columns.port);
    // A rate in the settings file wins; otherwise the column's text is converted, and a custom
    // rate there is shown as kColumnsCustomRate.
    choice.rate = std::to_string(
        port.rate.value_or(baudRateValue(baudRateFromText(columns.baud), kColumnsCustomRate)));
    choice.parity = parityName(port.parity.value_or(parityFromText(columns.parity)));
    choice.dataBits = dataBitsName(port.dataBits.value_or(dataBitsFromText(columns.dataBits)));
    choice.stopBits = stopBitsName(port.stopBits.value_or(stopBitsFromText(columns.stopBits)));
    choice.profile = option("profile");
    // Anything but the exact text "yes", a missing setting included, shows as off.
    choice.live = option("live") == "yes";
    choice.stableOnly = option("stable-only") == "yes";
    choice.dashAfter = option("dash-after");
    choice.log = option("log");
    choice.serve = option("serve");
    choice.allowOrigin = option("allow-origin");
    return choice;
}

std::string ProgramSettingsSession::notes() const {
    std::vector<std::string> lines;
    // A running form has its own reader, whose notes are shown; only without a form is the file
    // read afresh for them.
    if (const TTolvek1s* form = form_()) {
        lines = form->settingsFile().notes();
    } else {
        SettingsFileReader reader(files_, paths_.settingsPath);
        reader.refresh();
        lines = reader.notes();
    }
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

std::vector<std::string> ProgramSettingsSession::profiles() const {
    std::vector<std::string> names;
    for (const ScaleProfile& profile : builtInProfiles()) {
        names.push_back(profile.name);
    }
    return names;
}

std::string ProgramSettingsSession::tryPort(const SettingsChoice& choice) {
    PortOverrides port;
    if (std::string problem = portOf(choice, port); !problem.empty()) {
        return problem;
    }
    TTolvek1s* form = form_();
    // With no form there is no port to try, so fields that are well formed are enough for "".
    return form != nullptr ? form->tryPort(port) : std::string();
}

std::string ProgramSettingsSession::save(const SettingsChoice& choice) {
    if (std::string problem = controlCharacterIn(choice); !problem.empty()) {
        return problem;
    }
    PortOverrides port;
    if (std::string problem = portOf(choice, port); !problem.empty()) {
        return problem;
    }
    // Read again at the time of saving, so that the options the dialog does not edit are carried
    // over as the file has them now.
    const SettingsFile before = readSettings(files_, paths_.settingsPath);
    SettingsFile after;
    after.options = optionsOf(choice, before);
    // The options are parsed with no command-line arguments, so a complaint here is about the file
    // to be written. Kept options are parsed too and can stop the save; only the first complaint
    // is returned.
    if (const SettledCommandLine settled = withSettings({}, after, defaults_);
        !settled.leftOut.empty()) {
        return settled.leftOut.front().key + ": " + settled.leftOut.front().text;
    }
    // The trial comes after the text checks, so a choice they refuse never reaches the form's
    // port.
    if (std::string refused = tryPort(choice); !refused.empty()) {
        return refused;
    }
    try {
        // The settings file goes first: if the second write fails, the new settings are already in
        // place and the failure's text is still returned.
        files_.replaceContent(paths_.settingsPath, settingsText(port, after.options));
        // A port that does not fit the columns leaves the configuration file as it was; the
        // settings file, which is read over it, holds the full values.
        if (const std::string line = configLineFor(choice); !line.empty()) {
            files_.replaceContent(paths_.configPath, line + "\r\n");
        }
    } catch (const Failure& failure) {
        return failure.what();
    }
    // Ends the form's port trial after a successful save; the early returns above do not end it.
    cancel();
    return {};
}

void ProgramSettingsSession::cancel() {
    if (TTolvek1s* form = form_()) {
        form->endPortTrial();
    }
}

bool ProgramSettingsSession::offersRequest() const {
    const TTolvek1s* form = form_();
    return form != nullptr && form->asks();
}

std::string ProgramSettingsSession::sendRequest() {
    TTolvek1s* form = form_();
    // Asked again here, although offersRequest tells the same, because the form can change between
    // the two calls.
    if (form == nullptr || !form->asks()) {
        return {};
    }
    if (!form->ComPort1->Connected()) {
        return "The port is not open.";
    }
    try {
        form->askScale();
        return {};
    } catch (const Failure& failure) {
        return failure.what();
    }
}

void ProgramSettingsSession::watchBytes(std::function<void(std::string_view)> onBytes) {
    // Without a form `onBytes` is dropped and never called.
    if (TTolvek1s* form = form_()) {
        form->watchBytes(std::move(onBytes));
    }
}

}  // namespace tolvek
