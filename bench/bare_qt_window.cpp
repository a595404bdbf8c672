// A bare Qt 6 window holding a label and a text box, built like the program, for comparing
// resident memory. Runs until it is sent SIGTERM or SIGINT, or for --seconds S.

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include "app/form_layout.h"
#include "window_run.h"

int main(int argc, char** argv) {
    const double seconds = bench::windowRunSeconds(argc, argv);

    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(tolvek::kWindowBounds.width, tolvek::kWindowBounds.height);
    auto* label = new QLabel(QStringLiteral("Label1"), &window);
    label->setGeometry(tolvek::kLabel1Bounds.left, tolvek::kLabel1Bounds.top,
                       tolvek::kLabel1Bounds.width, tolvek::kLabel1Bounds.height);
    auto* memo = new QPlainTextEdit(QStringLiteral("Memo1"), &window);
    memo->setGeometry(tolvek::kMemo1Bounds.left, tolvek::kMemo1Bounds.top,
                      tolvek::kMemo1Bounds.width, tolvek::kMemo1Bounds.height);
    window.show();
    bench::quitAfter(seconds);
    return application.exec();
}
