#pragma once
// The one QApplication of the test process (Qt's offscreen platform under CTest), created on
// first use and kept until the process ends.

#include <QApplication>

namespace tolvek::test {

inline QApplication& qtApplication() {
    static int argc = 1;
    static char name[] = "unit_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

}  // namespace tolvek::test
