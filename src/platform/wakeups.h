#pragma once
// The wake-up of this OS (wakeup_posix.cpp: a non-blocking pipe; wakeup_win32.cpp: a
// manual-reset event); app/platform.h says how it behaves.

#include <memory>

#include "app/platform.h"

namespace tolvek {

std::unique_ptr<Wakeup> createWakeup();

}  // namespace tolvek
