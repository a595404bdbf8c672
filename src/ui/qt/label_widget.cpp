#include "ui/qt/label_widget.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextLine>
#include <QTextOption>
#include <QtMath>
#include <algorithm>
#include <string>
#include <unordered_map>

#include "ui/qt/shown_text.h"

namespace tolvek {
namespace {

// A line and whether it is the last as one string, for finding an equal line among the
// previous ones.
std::string keyOf(const LabelLine& line, bool last) {
    std::string key(1, last ? 'L' : '-');
    for (const LabelRun& run : line) {
        key += run.underlined ? 'u' : 'p';
        key += std::to_string(run.text.size());
        key += ':';
        key += run.text;
    }
    return key;
}

}  // namespace

LabelWidget::LabelWidget(QWidget* parent) : QWidget(parent) {
    // The lines are drawn from the top-left corner whatever the size: a resize needs only
    // the newly uncovered part drawn.
    setAttribute(Qt::WA_StaticContents);
    layOut({});
}

void LabelWidget::setLines(const std::vector<LabelLine>& lines) {
    if (lines == lines_) {
        return;
    }
    lines_ = lines;
    update(layOut(std::move(shown_)));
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

// A line that is not the last is laid out followed by a line separator, as in a text of
// several lines, so that its width leaves out the spaces it ends with.
std::unique_ptr<QTextLayout> LabelWidget::newLayout(const LabelLine& line, bool last) {
    QString text;
    QList<QTextLayout::FormatRange> underlines;
    for (const LabelRun& run : line) {
        const QString characters = shownText(run.text);
        if (run.underlined) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(text.size());
            range.length = static_cast<int>(characters.size());
            range.format.setFontUnderline(true);
            underlines << range;
        }
        text += characters;
    }
    if (!last) {
        text += QChar::LineSeparator;
    }
    auto layout = std::make_unique<QTextLayout>(text, font(), this);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setFormats(underlines);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine shown = layout->createLine();
    shown.setLineWidth(QWIDGETSIZE_MAX);  // unwrapped: only a line separator ends a line
    shown.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

// Lays the lines out one below the other and takes their size, as AutoSize does.
QRegion LabelWidget::layOut(std::vector<ShownLine> previous) {
    std::unordered_multimap<std::string, std::size_t> reusable;
    for (std::size_t i = 0; i < previous.size(); ++i) {
        reusable.emplace(previous[i].key, i);
    }
    // No line at all is laid out as one empty line: the label keeps the height of a line.
    const std::vector<LabelLine> none(1);
    const std::vector<LabelLine>& laid = lines_.empty() ? none : lines_;

    std::vector<ShownLine> shown(laid.size());
    qreal widest = 0;
    int top = 0;
    for (std::size_t i = 0; i < laid.size(); ++i) {
        ShownLine& line = shown[i];
        const bool last = i + 1 == laid.size();
        line.key = keyOf(laid[i], last);
        const auto found = reusable.find(line.key);
        if (found != reusable.end()) {
            line.layout = std::move(previous[found->second].layout);
            reusable.erase(found);
        } else {
            line.layout = newLayout(laid[i], last);
        }
        const QTextLine laidLine = line.layout->lineAt(0);
        line.top = top;
        line.height = qCeil(laidLine.height());
        widest = std::max(widest, laidLine.naturalTextWidth());
        top += line.height;
    }
    size_ = QSize(qCeil(widest), top);

    // Where a line's text or place differs, across the whole width. What the label no
    // longer covers is the parent's to draw.
    QRegion dirty;
    for (std::size_t i = 0; i < std::max(previous.size(), shown.size()); ++i) {
        const ShownLine* before = i < previous.size() ? &previous[i] : nullptr;
        const ShownLine* now = i < shown.size() ? &shown[i] : nullptr;
        if (before != nullptr && now != nullptr && before->key == now->key &&
            before->top == now->top && before->height == now->height) {
            continue;
        }
        for (const ShownLine* line : {before, now}) {
            if (line != nullptr) {
                dirty += QRect(0, line->top, size_.width(), line->height);
            }
        }
    }
    shown_ = std::move(shown);
    updateGeometry();
    resize(size_);
    return dirty;
}

void LabelWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    for (const ShownLine& line : shown_) {
        if (event->region().intersects(QRect(0, line.top, width(), line.height))) {
            line.layout->lineAt(0).draw(&painter, QPointF(0, line.top));
        }
    }
}

void LabelWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        layOut({});
        update();
    }
}

}  // namespace tolvek
