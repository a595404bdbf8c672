#pragma once
// The two things the program is put together from, each made by the library this build
// links: the OS layer's platform (platform/posix or platform/win32) and the window layer
// (ui/qt or ui/win32). main() makes both and hands them to the program core.

#include <memory>

#include "app/platform.h"
#include "app/window_layer.h"

namespace tolvek {

// The first call of the program: on Windows it attaches to the parent's console, on POSIX
// it stops broken pipes from ending the program.
std::unique_ptr<Platform> makePlatform();

std::unique_ptr<WindowLayer> makeWindowLayer();

}  // namespace tolvek
