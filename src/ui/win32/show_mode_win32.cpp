/*
 * Picks the starting show mode from two sources in order: the program's options, then the start-up
 * information the process was given.
 */
#include "ui/win32/show_mode_win32.h"

namespace tolvek {

ShowMode showModeOf(DWORD startupFlags, WORD showWindow) {
    // Without this flag the showWindow value has no meaning, so even a 3 in it is ignored.
    if ((startupFlags & STARTF_USESHOWWINDOW) == 0) {
        return ShowMode::Normal;
    }
    switch (showWindow) {
        case SW_SHOWMAXIMIZED:
            return ShowMode::Maximized;
        case SW_SHOWMINNOACTIVE:
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_FORCEMINIMIZE:
            return ShowMode::Minimized;
        default:
            return ShowMode::Normal;
    }
}

ShowMode startShowMode(ShowMode fromOptions) {
    // Normal counts as not asked for, which leaves the choice to the starter.
    if (fromOptions != ShowMode::Normal) {
        return fromOptions;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoA(&startup);
    return showModeOf(startup.dwFlags, startup.wShowWindow);
}

}  // namespace tolvek
