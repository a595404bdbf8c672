#pragma once
// The program's entry on this platform: parses the command line, then starts the window
// framework and runs until the end is requested. Returns the process exit code:
// 0 after a normal end, 1 when start-up fails, 2 for a malformed command line.

namespace tolvek {

int runProgram(int argc, char** argv);

}  // namespace tolvek
