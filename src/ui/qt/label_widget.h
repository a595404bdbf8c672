#pragma once
// LabelWidget: Label1 on Qt. Lays its lines out once, when they change, as one unwrapped text
// layout in the widget's font: the lines joined by line separators, the underlined runs
// carrying the underline, each line placed below the one before at its height rounded up to
// whole pixels. It paints that layout with QPainter, sizes itself to it (AutoSize), growing
// right and down from its top-left corner, and repaints only when the lines change. Every
// byte is drawn as the character shownText() makes of it, control characters included.
//
// setLines()  takes the lines to show; equal lines change nothing
// lines()     the lines shown, as given
// text()      the shown characters, lines joined by "\n"
// sizeHint()  the size of the lines in the present font: the widest line by the lines'
//             height; no line at all is as tall as one empty line. A line's width leaves
//             out the spaces it ends with, except on the last line

#include <QString>
#include <QTextLayout>
#include <QWidget>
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
    void layOut();

    std::vector<LabelLine> lines_;
    QTextLayout layout_;
    QSize size_;
};

}  // namespace tolvek
