/*
 * Asks Windows for the absolute path, enlarging the buffer once if needed, and returns the
 * caller's own spelling when that fails or only letter case differs.
 */
#include "platform/win32/full_path_win32.h"

#include "platform/win32/windows_api_win32.h"
#include "base/ascii_case.h"

namespace tolvek {

std::string fullPathName(const std::string& path) {
    std::string full(MAX_PATH, '\0');
    DWORD length =
        ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {  // too small: the length asked for counts the terminator
        full.resize(length);
        length =
            ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    // A second result that still does not fit counts as a failure too, so no half-filled buffer is
    // returned.
    if (length == 0 || length >= full.size()) {
        return path;
    }
    full.resize(length);
    return equalIgnoringAsciiCase(full, path) ? path : full;
}

}  // namespace tolvek
