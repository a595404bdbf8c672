#pragma once
// The program's start, the same on every system: the command line, help and version, the
// folder --dir names and its one running copy, then the window framework and the program.
//
// runProgram: `args` as main received them (the program's name first). Returns the process
//   exit code: 0 after a normal end (also when the folder's running copy was asked to come to
//   the front instead), 1 when start-up fails, 2 for a malformed command line or a --dir that
//   names no folder. Lines for the user go to standard output or error, or, where neither
//   leads anywhere, into a box.
// reportStartupFailure: the "Application Error" box for a failure before the message loop
//   runs, also written to standard error with the call that failed, if one is named.
//   Returns the exit code, 1.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform.h"
#include "app/publication_service.h"
#include "app/window_layer.h"

namespace tolvek {

// `publishers`: the makers of the publishers this build has (app/publication_service.h).
int runProgram(const std::vector<std::string>& args, Platform& platform, WindowLayer& windows,
               const PublicationServiceMakers& publishers = {});

int reportStartupFailure(std::string_view kind, std::string_view message, std::string_view call,
                         const std::string& module, std::ostream& err, WindowLayer& windows);

}  // namespace tolvek
