// A bare Qt 6 window holding a label and a text box, built like the program, for comparing
// resident memory. Runs until it is sent SIGTERM or SIGINT, or for --seconds S.

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

void quitOnSignal(int) {
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        }
    }
    std::signal(SIGTERM, quitOnSignal);
    std::signal(SIGINT, quitOnSignal);

    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(327, 126);
    auto* label = new QLabel(QStringLiteral("Label1"), &window);
    label->setGeometry(8, 8, 32, 13);
    auto* memo = new QPlainTextEdit(QStringLiteral("Memo1"), &window);
    memo->setGeometry(80, 8, 185, 65);
    window.show();
    if (seconds > 0) {
        QTimer::singleShot(static_cast<int>(seconds * 1000), &application, &QApplication::quit);
    }
    return application.exec();
}
