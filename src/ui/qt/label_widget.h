#pragma once
// LabelWidget: Label1 on Qt. Each line is laid out as one unwrapped text layout in the
// widget's font, its underlined runs carrying the underline, and placed below the one before
// at its height rounded up to whole pixels. It paints those layouts with QPainter, sizes
// itself to them (AutoSize), growing right and down from its top-left corner. Every byte is
// drawn as the character shownText() makes of it, control characters included.
//
// A scale's text changes from tick to tick mostly by where the read began: the same lines
// come back, shifted by a line or at the same place. So a change keeps the layout of every
// line that comes back (laying text out is the costly part) and repaints only the lines whose
// text or place changed.
//
// setLines()  takes the lines to show; equal lines change nothing
// lines()     the lines shown, as given
// text()      the shown characters, lines joined by "\n"
// sizeHint()  the size of the lines in the present font: the widest line by the lines'
//             height; no line at all is as tall as one empty line. A line's width leaves
//             out the spaces it ends with, except on the last line

#include <QRegion>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/label.h"

namespace tolvek {

class LabelWidget : public QWidget {
  public:
    explicit LabelWidget(QWidget* parent);

    void setLines(const std::vector<LabelLine>& lines);
    const std::vector<LabelLine>& lines() const { return lines_; }
    QString text() const;
    QSize sizeHint() const override { return size_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // One shown line: its runs and whether it is the last line (the last keeps its trailing
    // spaces in its width) as one key, its layout, and where it is drawn.
    struct ShownLine {
        std::string key;
        std::unique_ptr<QTextLayout> layout;
        int top = 0;
        int height = 0;
    };

    // Lays the lines out, reusing the layouts of `previous` where a line is the same, and
    // takes their size. Returns where the drawing differs from `previous`.
    QRegion layOut(std::vector<ShownLine> previous);
    std::unique_ptr<QTextLayout> newLayout(const LabelLine& line, bool last);

    std::vector<LabelLine> lines_;
    std::vector<ShownLine> shown_;
    QSize size_;
};

}  // namespace tolvek
