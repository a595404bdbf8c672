/*
 * Folds several errno values into one code with a single switch: on Linux EROFS, 30, becomes 5,
 * while ENOSPC, 28, comes back as 28.
 */
#include "platform/posix/inout_error_code_posix.h"

#include <cerrno>

namespace tolvek {

int inOutErrorCode(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return 2;
        case ENOTDIR:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return 5;
        default:
            return errnoValue;
    }
}

}  // namespace tolvek
