// The GUI floor: the least a window must do to show what the program shows once a second.
// A plain Qt 6 window of the program's size, font and colours, with a label and a text box
// placed like the program's; once a second it sets the label to what a read of 126 bytes
// shows from a scale sending without pause (14 frames "E001250" CR LF: 126 bytes, 14 lines)
// as plain text with adjustSize, and the text box to the six weight characters. Nothing
// else: no files, no port. Runs until SIGTERM or SIGINT, or for --seconds S.

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include "app/form_layout.h"
#include "window_run.h"

namespace {

constexpr int kShownFrames = 14;

}  // namespace

int main(int argc, char** argv) {
    const double seconds = bench::windowRunSeconds(argc, argv);

    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    QPalette buttonFace = window.palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    window.setPalette(buttonFace);
    window.setAutoFillBackground(true);
    window.setFont(bench::programFont());
    window.move(tolvek::kWindowBounds.left, tolvek::kWindowBounds.top);
    window.resize(tolvek::kWindowBounds.width, tolvek::kWindowBounds.height);

    auto* label = new QLabel(QStringLiteral("Label1"), &window);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(tolvek::kLabel1Bounds.left, tolvek::kLabel1Bounds.top,
                       tolvek::kLabel1Bounds.width, tolvek::kLabel1Bounds.height);
    auto* memo = new QPlainTextEdit(QStringLiteral("Memo1"), &window);
    memo->setGeometry(tolvek::kMemo1Bounds.left, tolvek::kMemo1Bounds.top,
                      tolvek::kMemo1Bounds.width, tolvek::kMemo1Bounds.height);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setFocus();

    const QString frames = QStringLiteral("E001250\n").repeated(kShownFrames);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        label->setText(frames);
        label->adjustSize();
        memo->setPlainText(QStringLiteral("001250"));
    });
    tick.start(1000);

    window.show();
    bench::quitAfter(seconds);
    return application.exec();
}
