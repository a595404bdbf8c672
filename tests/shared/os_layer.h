#pragma once
// What the cases shared by both OS layers' tests (tests/shared/) need to know about the layer
// they run against: the names of its calls, its error numbers and texts, and the few checks
// that only the OS can make. Each OS's test folder defines osLayer() (os_layer_posix.cpp,
// os_layer_win32.cpp); the shared cases compile unchanged into both test executables.

#include <string>

#include "support/temp_dir.h"

namespace tolvek::test {

struct OsLayer {
    // A device that is not there, as a --port mapping names it.
    std::string (*absentDevice)(const TempDir& dir);
    // The call that opens a file or a device, and fails when it is missing or refused.
    const char* openCall;
    // The call that refuses a folder at the configuration file's name when it is read.
    const char* folderReadRefusedBy;
    // The call that refuses a folder at the weight file's name when it is replaced.
    const char* folderReplaceRefusedBy;

    // Error numbers (errno, GetLastError) of the refusals the cases meet.
    int folderRefusal;  // writing to a folder
    int missingFolder;  // a name in a folder that is not there
    int readOnly;       // replacing a read-only file
    // Error numbers of a network scale's connection.
    int connectionRefused;   // nothing listens at the port
    int connectionTimedOut;  // nothing answers within the open's bound
    int connectionReset;     // the peer has ended the connection
    // The system's words for an error number, as messages end with them.
    std::string (*errorText)(int error);
    // The input/output code an error number is reported with.
    int (*inOutCode)(int error);

    // True when no handle of this process is open on the file.
    bool (*nothingHolds)(const std::string& path);
    // True when a plain file stands at `path`: no link, folder or device, no special
    // attributes.
    bool (*plainFile)(const std::string& path);
    // The separator of the names in a path.
    char separator;
};

const OsLayer& osLayer();

}  // namespace tolvek::test
