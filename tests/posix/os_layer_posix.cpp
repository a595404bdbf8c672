// The POSIX layer as the shared cases (tests/shared/) see it.

#include "shared/os_layer.h"

namespace tolvek::test {

const OsLayer& osLayer() {
    static const OsLayer posix{
        [](const TempDir& dir) { return dir.file("absent"); },
        "open",
        "fstat",  // a folder opens for reading; its status refuses it
        "lstat",
    };
    return posix;
}

}  // namespace tolvek::test
