#pragma once
// Qt's standard options (QGuiApplication, QApplication and the X11 platform), which the
// command line recognises and hands on to Qt: -platform, -style, -geometry, -reverse, ...

#include "app/options.h"

namespace tolvek {

const FrameworkOptions& qtOptions();

}  // namespace tolvek
