#pragma once
// The program on Qt as the tests drive it. The Qt application must exist (support/qt_app.h).

#include "support/program_under_test.h"
#include "ui/qt/main_window.h"
#include "ui/qt/port_notifier.h"
#include "ui/qt/qt_window_layer.h"
#include "ui/qt/tick_pump.h"

namespace tolvek {

using QtProgram = test::ProgramUnderTest<QtWindowLayer, MainWindow, TickPump, PortNotifier>;

}  // namespace tolvek
