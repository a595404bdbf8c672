#pragma once
// The copy that runs for a folder, found by its main window (see app/one_copy.h for why there
// is only one).
//
// markWindowForFolder: marks a main window as serving the folder of `key` (a window property
//                      that goes with the window).
// raiseRunningCopy:    finds the top-level window of class TTolvek1s marked with `key`,
//                      restores it when it is minimised and brings it to the foreground; true
//                      once done. While no such window exists it looks again, a few seconds at
//                      most (a copy that has just claimed its folder is still starting).

#include <cstdint>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

void markWindowForFolder(HWND window, std::uint64_t key);

bool raiseRunningCopy(std::uint64_t key);

}  // namespace tolvek
