#include "app/settings_arguments.h"

#include <algorithm>
#include <sstream>

namespace tolvek {
namespace {

// The order the file's options are taken in: those that need others come after them.
constexpr std::string_view kTakingOrder[] = {
    "profile", "request", "frame-end", "pattern", "tare",         "zero",      "live",
    "stable-only", "dash-after", "log", "serve", "allow-origin", "ask-every",
};

bool givesOption(const std::vector<std::string>& args, std::string_view name) {
    const std::string option = "--" + std::string(name);
    return std::any_of(args.begin(), args.end(), [&option](const std::string& arg) {
        return arg == option || arg.starts_with(option + "=");
    });
}

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace

std::vector<std::string> optionArguments(const OptionSetting& setting) {
    const std::string option = "--" + std::string(setting.key.key);
    switch (setting.key.form) {
        case OptionForm::Flag:
            return setting.value == "yes" ? std::vector<std::string>{option}
                                          : std::vector<std::string>{};
        case OptionForm::Value:
            return {option + "=" + setting.value};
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
    SettledCommandLine settled;
    std::vector<std::string> fileArgs;
    for (const std::string_view key : kTakingOrder) {
        const OptionSetting* setting = file.option(key);
        if (setting == nullptr || (key == "allow-origin" && givesOption(args, key))) {
            continue;
        }
        std::vector<std::string> withIt = joined(fileArgs, optionArguments(*setting));
        const CommandLine tried = parseCommandLine(joined(withIt, args), defaults);
        if (tried.ok()) {
            fileArgs = std::move(withIt);
        } else {
            settled.leftOut.push_back({setting->line, std::string(key), tried.error});
        }
    }
    settled.commandLine = parseCommandLine(joined(fileArgs, args), defaults);
    return settled;
}

}  // namespace tolvek
