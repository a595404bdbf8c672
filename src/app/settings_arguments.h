#pragma once
// The settings file's program options under the command line: the file's [scale] and
// [publish] settings become the long options of the same names, placed before the command
// line's arguments, so that what the command line gives wins (the last value of an option
// wins; origins on the command line replace the file's). Each of the file's options is taken
// only if the command line with it is still well formed; one that is not is named (file, line,
// key, what is wrong) and left out, and the rest still apply.

#include <string>
#include <vector>

#include "app/options.h"
#include "settings/settings_file.h"

namespace tolvek {

struct SettledCommandLine {
    CommandLine commandLine;               // as parseCommandLine gives it
    std::vector<SettingsProblem> leftOut;  // the file's options left out, and why
};

// `args` without the program name.
SettledCommandLine withSettings(const std::vector<std::string>& args, const SettingsFile& file,
                                const ProgramDefaults& defaults);

// The command-line arguments one of the file's options stands for.
std::vector<std::string> optionArguments(const OptionSetting& setting);

}  // namespace tolvek
