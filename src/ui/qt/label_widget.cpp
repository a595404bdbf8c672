#include "ui/qt/label_widget.h"

#include <QEvent>
#include <QPainter>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextLine>
#include <QTextOption>
#include <QtMath>
#include <algorithm>

#include "ui/qt/shown_text.h"

namespace tolvek {
namespace {

// The shown characters, lines joined by line separators, and where the underlines go.
struct LaidText {
    QString text;
    QList<QTextLayout::FormatRange> underlines;
};

LaidText laidText(const std::vector<LabelLine>& lines) {
    LaidText laid;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            laid.text += QChar::LineSeparator;
        }
        for (const LabelRun& run : lines[i]) {
            const QString characters = shownText(run.text);
            if (run.underlined) {
                QTextLayout::FormatRange range;
                range.start = static_cast<int>(laid.text.size());
                range.length = static_cast<int>(characters.size());
                range.format.setFontUnderline(true);
                laid.underlines << range;
            }
            laid.text += characters;
        }
    }
    return laid;
}

}  // namespace

LabelWidget::LabelWidget(QWidget* parent) : QWidget(parent), layout_(QString(), font(), this) {
    layOut();
}

void LabelWidget::setLines(const std::vector<LabelLine>& lines) {
    if (lines == lines_) {
        return;
    }
    lines_ = lines;
    layOut();
    update();
}

QString LabelWidget::text() const {
    QStringList shown;
    for (const LabelLine& line : lines_) {
        QString characters;
        for (const LabelRun& run : line) {
            characters += shownText(run.text);
        }
        shown << characters;
    }
    return shown.join(QLatin1Char('\n'));
}

// Lays the lines out one below the other and takes their size, as AutoSize does.
void LabelWidget::layOut() {
    const LaidText laid = laidText(lines_);
    layout_.setText(laid.text);
    layout_.setFont(font());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout_.setTextOption(option);
    layout_.setFormats(laid.underlines);
    layout_.setCacheEnabled(true);
    qreal widest = 0;
    int top = 0;
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLineWidth(QWIDGETSIZE_MAX);  // unwrapped: only a line separator ends a line
        line.setPosition(QPointF(0, top));
        widest = std::max(widest, line.naturalTextWidth());
        top += qCeil(line.height());
    }
    layout_.endLayout();
    size_ = QSize(qCeil(widest), top);
    updateGeometry();
    resize(size_);
}

void LabelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout_.draw(&painter, QPointF(0, 0));
}

void LabelWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        layOut();
        update();
    }
}

}  // namespace tolvek
