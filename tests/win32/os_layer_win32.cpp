// The Win32 layer as the shared cases (tests/shared/) see it.

#include "shared/os_layer.h"

#include "platform/win32/system_error_text_win32.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_api_win32.h"
#include "platform/win32/winsock_api_win32.h"

namespace tolvek::test {

// Gives the shared cases one table of Win32 call names, error codes and probes, so that they can
// state their expectations without naming the system. The table is built on the first call and
// lives until the program ends, so the reference stays good. Its designated initialisers have to
// follow the order in which OsLayer declares its members.
const OsLayer& osLayer() {
    static const OsLayer win32{
        .absentDevice = [](const TempDir&) { return std::string("NOSUCHPORT"); },
        .openCall = "CreateFileA",
        .folderReadRefusedBy = "CreateFileA",
        // A folder's attributes refuse it before anything is created.
        .folderReplaceRefusedBy = "GetFileAttributesA",
        .folderRefusal = ERROR_ACCESS_DENIED,
        .missingFolder = ERROR_PATH_NOT_FOUND,
        .readOnly = ERROR_ACCESS_DENIED,
        .connectionRefused = WSAECONNREFUSED,
        .connectionTimedOut = WSAETIMEDOUT,
        .connectionReset = WSAECONNRESET,
        .errorText = [](int error) { return systemErrorText(static_cast<DWORD>(error)); },
        .inOutCode = [](int error) { return error; },  // Windows' numbers are the codes
        // Another program could take the file unshared at once.
        .nothingHolds =
            [](const std::string& path) {
                // Share mode 0 makes the open fail while another handle has the file open for
                // reading or writing. A missing or read-only file gives false too, since the open
                // needs an existing file and write access.
                return UniqueHandle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                  nullptr))
                    .valid();
            },
        .plainFile =
            [](const std::string& path) {
                // A missing file gives INVALID_FILE_ATTRIBUTES and so is not plain. The archive
                // bit is left out of the mask: 0x20 passes, while 0x21, archive and read-only,
                // does not.
                const DWORD attributes = ::GetFileAttributesA(path.c_str());
                return attributes != INVALID_FILE_ATTRIBUTES &&
                       (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                                      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
                           0;
            },
        .separator = '\\',
    };
    return win32;
}

}  // namespace tolvek::test
