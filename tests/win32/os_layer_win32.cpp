// The Win32 layer as the shared cases (tests/shared/) see it.

#include "shared/os_layer.h"

namespace tolvek::test {

const OsLayer& osLayer() {
    static const OsLayer win32{
        [](const TempDir&) { return std::string("NOSUCHPORT"); }, "CreateFileA", "CreateFileA",
        "GetFileAttributesA",  // a folder's attributes refuse it before anything is created
    };
    return win32;
}

}  // namespace tolvek::test
