// The POSIX layer as the shared cases (tests/shared/) see it.

#include "shared/os_layer.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/posix/inout_error_code_posix.h"
#include "support/open_descriptors.h"

namespace tolvek::test {

const OsLayer& osLayer() {
    // Built at the first call and kept until the program ends, so the reference returned stays
    // valid and is the same at each call.
    static const OsLayer posix{
        .absentDevice = [](const TempDir& dir) { return dir.file("absent"); },
        .openCall = "open",
        .folderReadRefusedBy = "fstat",  // a folder opens for reading; its status refuses it
        .folderReplaceRefusedBy = "lstat",
        .folderRefusal = EISDIR,
        .missingFolder = ENOENT,
        .readOnly = EACCES,
        .connectionRefused = ECONNREFUSED,
        .connectionTimedOut = ETIMEDOUT,
        .connectionReset = ECONNRESET,
        .errorText = [](int error) { return std::generic_category().message(error); },
        .inOutCode = inOutErrorCode,
        .nothingHolds = [](const std::string& path) { return descriptorsOpenOn(path) == 0; },
        .plainFile =
            [](const std::string& path) {
                // lstat looks at the name itself, so a symbolic link to a regular file is not
                // plain, and a missing path gives false. The word struct is needed because stat is
                // also a function.
                struct stat status {};
                return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
            },
        .separator = '/',
    };
    return posix;
}

}  // namespace tolvek::test
