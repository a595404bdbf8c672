#pragma once
// The program on Win32 as the tests drive it.

#include "support/program_under_test.h"
#include "ui/win32/main_window_win32.h"
#include "ui/win32/port_arrivals_win32.h"
#include "ui/win32/tick_pump_win32.h"
#include "ui/win32/win32_window_layer.h"

namespace tolvek {

using Win32Program = test::ProgramUnderTest<Win32WindowLayer, MainWindow, TickPump, PortArrivals>;

}  // namespace tolvek
