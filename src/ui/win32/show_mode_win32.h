#pragma once
// The show mode the program starts in. --maximized and --minimized decide when given;
// otherwise the one the program's starter asked for in its start-up information (a shortcut
// set to "Maximized" gives 3, one set to "Minimized" gives 7).
//
// showModeOf: SW_SHOWMAXIMIZED starts maximised; SW_SHOWMINNOACTIVE, SW_SHOWMINIMIZED,
//   SW_MINIMIZE and SW_FORCEMINIMIZE start minimised; anything else, or no STARTF_USESHOWWINDOW,
//   starts at the stored place and size.
// startShowMode: the options' mode when not Normal, else showModeOf this process's
//   GetStartupInfoA.

#include "app/options.h"
#include "platform/win32/windows_api_win32.h"

namespace tolvek {

ShowMode showModeOf(DWORD startupFlags, WORD showWindow);

ShowMode startShowMode(ShowMode fromOptions);

}  // namespace tolvek
