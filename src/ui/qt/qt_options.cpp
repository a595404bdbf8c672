/*
 * Holds the table of option names the command line hands on to Qt: true marks those followed by a
 * value, as in -platform offscreen, and false the bare switches, such as -reverse.
 */
#include "ui/qt/qt_options.h"

namespace tolvek {

const FrameworkOptions& qtOptions() {
    // Built at the first call and kept until the program exits, so the returned reference stays
    // valid.
    static const FrameworkOptions qt{
        "Qt",
        {
            {"platform", true},      {"platformpluginpath", true},
            {"platformtheme", true}, {"plugin", true},
            {"qmljsdebugger", true}, {"qwindowgeometry", true},
            {"qwindowicon", true},   {"qwindowtitle", true},
            {"session", true},       {"style", true},
            {"stylesheet", true},    {"display", true},
            {"geometry", true},      {"title", true},
            {"name", true},          {"visual", true},
            {"reverse", false},      {"widgetcount", false},
            {"nograb", false},       {"dograb", false},
            {"sync", false},         {"testability", false},
        },
        "-platform offscreen, -style fusion",
    };
    return qt;
}

}  // namespace tolvek
