// What one change of the label's text costs: the program's label, in the program's font, in a
// window with a text box holding the focus, set over and over to what reads of a scale sending
// "E001250" CR LF without pause show (126 bytes read from different places in the stream, as
// the ticks fall), each change laid out and drawn before the next.
//
//   label_change_bench [--changes N]
//
// Prints the number of changes. Under callgrind, collect only measured_change
// (--toggle-collect=measured_change) to get the instructions of a change.

#include <QApplication>
#include <QPlainTextEdit>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/form_layout.h"
#include "app/label.h"
#include "ui/qt/label_widget.h"
#include "window_run.h"

namespace {

constexpr int kFrameBytes = 9;  // "E001250" CR LF
constexpr int kReadBytes = 126;

extern "C" __attribute__((noinline)) void measured_change(
    tolvek::LabelWidget& label, const std::vector<tolvek::LabelLine>& lines) {
    label.setLines(lines);
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    int changes = 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--changes") == 0) {
            changes = std::atoi(argv[i + 1]);
        }
    }
    QApplication application(argc, argv);
    QWidget window;
    window.setFont(bench::programFont());
    window.setAutoFillBackground(true);
    window.resize(319, 99);
    tolvek::LabelWidget label(&window);
    label.move(tolvek::kLabel1Bounds.left, tolvek::kLabel1Bounds.top);
    auto* memo = new QPlainTextEdit(QStringLiteral("001250"), &window);
    memo->setGeometry(tolvek::kMemo1Bounds.left, tolvek::kMemo1Bounds.top,
                      tolvek::kMemo1Bounds.width, tolvek::kMemo1Bounds.height);
    memo->setFocus();
    window.show();

    std::string stream;
    while (stream.size() < kReadBytes + kFrameBytes) {
        stream += "E001250\r\n";
    }
    std::vector<std::vector<tolvek::LabelLine>> reads;
    for (int offset = 0; offset < kFrameBytes; ++offset) {
        reads.push_back(tolvek::labelLines(stream.substr(offset, kReadBytes)));
    }
    // Every read follows one that began elsewhere: 4 is prime to the 9 offsets.
    for (int i = 0; i < changes; ++i) {
        measured_change(label, reads[(i * 4) % kFrameBytes]);
    }
    std::printf("changes=%d\n", changes);
}
