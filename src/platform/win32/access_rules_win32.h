#pragma once
// A file's access rules (its DACL) handed on to the file that takes its place.
//
// copyAccessRules(from, to): gives the file open as `to` (opened with WRITE_DAC) the DACL of
// the file at `from`, as the rules stand (explicit and inherited entries alike). False when
// GetNamedSecurityInfoA or SetSecurityInfo failed (a file system without access rules, as FAT,
// has none to copy): the caller decides what that costs.

#include <string>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

bool copyAccessRules(const std::string& from, HANDLE to);

}  // namespace tolvek
