#pragma once
// How the comparison windows of bench/run look and live: in the program's font, until SIGTERM
// or SIGINT ends them at once, or for the --seconds S given on their command line.

#include <QCoreApplication>
#include <QFont>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace bench {

// The program's font at 96 pixels per inch (or the nearest the system has).
inline QFont programFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

inline void quitOnSignal(int) {
    std::_Exit(0);
}

// Call before QApplication is made: takes --seconds S (0: no limit) and the signals.
inline double windowRunSeconds(int argc, char** argv) {
    double seconds = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        }
    }
    std::signal(SIGTERM, quitOnSignal);
    std::signal(SIGINT, quitOnSignal);
    return seconds;
}

// Call once the application exists: it quits after `seconds`, when that is set.
inline void quitAfter(double seconds) {
    if (seconds > 0) {
        QTimer::singleShot(static_cast<int>(seconds * 1000), QCoreApplication::instance(),
                           &QCoreApplication::quit);
    }
}

}  // namespace bench
