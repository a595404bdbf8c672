// A bare Qt 6 window holding a label and a text box, built like the program, for comparing
// resident memory. Runs until it is sent SIGTERM or SIGINT, or for --seconds S.

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include "window_run.h"

int main(int argc, char** argv) {
    const double seconds = bench::windowRunSeconds(argc, argv);

    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(327, 126);
    auto* label = new QLabel(QStringLiteral("Label1"), &window);
    label->setGeometry(8, 8, 32, 13);
    auto* memo = new QPlainTextEdit(QStringLiteral("Memo1"), &window);
    memo->setGeometry(80, 8, 185, 65);
    window.show();
    bench::quitAfter(seconds);
    return application.exec();
}
