#pragma once
// Turns an errno value into the input/output failure code that the error texts are keyed
// by: 2 not found, 3 bad path, 4 too many open files, 5 access denied; any other errno
// is carried as it is.

namespace tolvek {

int inOutErrorCode(int errnoValue);

}  // namespace tolvek
