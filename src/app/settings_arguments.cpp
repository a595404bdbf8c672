/*
 * Merges the settings file's options with the command line by turning them into arguments and
 * parsing the whole. The file's arguments stand first, so a later one from the command line wins.
 * When parsing fails, the option blamed is taken out and the rest is parsed again, until the whole
 * is well formed or none of the file's options remain.
 */
#include "app/settings_arguments.h"

#include <algorithm>
#include <sstream>

namespace tolvek {
namespace {

// The order the file's options are placed in.
constexpr std::string_view kTakingOrder[] = {
    "profile",       "request",
    "frame-end",     "pattern",
    "tare",          "zero",
    "live",          "stable-only",
    "dash-after",    "log",
    "serve",         "allow-origin",
    "mqtt",          "mqtt-password-file",
    "mqtt-commands", "ask-every",
};

// Requires the name to end or "=" to follow, so a longer option that begins alike does not match.
bool givesOption(const std::vector<std::string>& args, std::string_view name) {
    const std::string option = "--" + std::string(name);
    return std::any_of(args.begin(), args.end(), [&option](const std::string& arg) {
        return arg == option || arg.starts_with(option + "=");
    });
}

// The option a command-line error is about: "--dash-after needs ..." gives "dash-after".
std::string_view optionBlamed(std::string_view error) {
    if (!error.starts_with("--")) {
        return {};
    }
    error.remove_prefix(2);
    return error.substr(0, error.find_first_of(" :="));
}

}  // namespace

std::vector<std::string> optionArguments(const OptionSetting& setting) {
    const std::string option = "--" + std::string(setting.key.option);
    switch (setting.key.form) {
        case OptionForm::Flag:
            // A flag has no negative form here: any value but "yes" yields no argument.
            return setting.value == "yes" ? std::vector<std::string>{option}
                                          : std::vector<std::string>{};
        case OptionForm::Value:
            return {option + "=" + setting.value};
        // Each word becomes an argument of its own, and a blank value yields none.
        case OptionForm::Values: {
            std::vector<std::string> args;
            std::istringstream values(setting.value);
            std::string value;
            while (values >> value) {
                args.push_back(option + "=" + value);
            }
            return args;
        }
    }
    return {};
}

SettledCommandLine withSettings(const std::vector<std::string>& args, const SettingsFile& file,
                                const ProgramDefaults& defaults) {
    std::vector<const OptionSetting*> taken;
    for (const std::string_view key : kTakingOrder) {
        const OptionSetting* setting = file.option(key);
        // Being placed first is not enough for origins: the file's would stay beside those of the
        // command line, so they are skipped.
        if (setting != nullptr && !(key == "allow-origin" && givesOption(args, key))) {
            taken.push_back(setting);
        }
    }
    SettledCommandLine settled;
    // Each failed pass removes at least one entry from `taken`, so the loop ends.
    for (;;) {
        std::vector<std::string> all;
        for (const OptionSetting* setting : taken) {
            const std::vector<std::string> more = optionArguments(*setting);
            all.insert(all.end(), more.begin(), more.end());
        }
        all.insert(all.end(), args.begin(), args.end());
        settled.commandLine = parseCommandLine(all, defaults);
        // With `taken` empty the error lies in `args` themselves and is returned in commandLine,
        // so callers must test ok().
        if (settled.commandLine.ok() || taken.empty()) {
            return settled;
        }
        // Leave out the file's option the error is about; when it names none of them, all.
        const std::string error = settled.commandLine.error;
        const auto blamed = std::find_if(taken.begin(), taken.end(), [&error](const auto* s) {
            return s->key.option == optionBlamed(error);
        });
        // If "log" and "serve" are taken and the error starts with "--serve", only "serve" goes
        // and "log" is tried again.
        if (blamed != taken.end()) {
            settled.leftOut.push_back({(*blamed)->line, std::string((*blamed)->key.key), error});
            taken.erase(blamed);
        } else {
            for (const OptionSetting* setting : taken) {
                settled.leftOut.push_back({setting->line, std::string(setting->key.key), error});
            }
            taken.clear();
        }
    }
}

}  // namespace tolvek
