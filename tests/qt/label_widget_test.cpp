/*
 * Checks a label widget in three ways: its look against a QLabel showing equivalent rich text, its
 * repainting on a shown window, and its size after a font change. Captions pass through
 * `labelLines` into `setLines`, after which the widget is expected to have resized itself. The
 * look and font tests never show their window; the repaint tests need one exposed, because they
 * count real paint events or read the screen back. Changes are applied first, then events are
 * processed until the resulting paint arrives.
 */
#include "ui/qt/label_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <string>
#include <utility>
#include <vector>

#include "support/qt_app.h"
#include "support/row_names.h"
#include "support/wait_until.h"
#include "ui/qt/shown_text.h"

namespace tolvek {
namespace {

// What the label looked like when it was a QLabel showing rich text: the reference for size
// and pixels.
QString richText(const std::vector<LabelLine>& lines) {
    QStringList shown;
    for (const LabelLine& line : lines) {
        QString html;
        for (const LabelRun& run : line) {
            // Escaping comes after `shownText` and before the tags are added, so a shown `&` or
            // `<` stays text while the `<u>` around it remains markup.
            const QString text = shownText(run.text).toHtmlEscaped();
            html += run.underlined ? QStringLiteral("<u>") + text + QStringLiteral("</u>") : text;
        }
        shown << html;
    }
    // Without `white-space:pre`, rich text would collapse runs of spaces, and captions such as "
    // lead and trail  " would measure narrower.
    return QStringLiteral("<div style=\"white-space:pre\">") + shown.join(QStringLiteral("<br>")) +
           QStringLiteral("</div>");
}

QFont fontOfHeight(int pixels) {
    QFont font(QStringLiteral("MS Sans Serif"));
    // The hint steers Qt to a sans-serif substitute where the named family is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

struct LookCase {
    const char* name;
    std::string caption;
};

class LabelWidgetLook : public testing::TestWithParam<LookCase> {
  protected:
    LabelWidgetLook() { test::qtApplication(); }
};

TEST_P(LabelWidgetLook, SameSizeAndPixelsAsTheRichTextLabelAtEveryFontSize) {
    // Both labels are built from this one result, so the comparison covers measuring and drawing,
    // not how the caption was split into lines.
    const std::vector<LabelLine> lines = labelLines(GetParam().caption);
    for (const int pixels : {11, 15, 23}) {
        SCOPED_TRACE(pixels);
        QWidget window;
        // Set on the parent so that both children inherit the identical font.
        window.setFont(fontOfHeight(pixels));
        auto* widget = new LabelWidget(&window);
        widget->setLines(lines);
        auto* reference = new QLabel(&window);
        reference->setTextFormat(Qt::RichText);
        reference->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        reference->setText(richText(lines));
        // A QLabel outside a layout keeps its old size when its text changes, so it must be fitted
        // by hand; the widget under test gets no such call.
        reference->adjustSize();

        EXPECT_EQ(widget->size(), reference->size());
        EXPECT_EQ(widget->sizeHint(), widget->size());
        // `grab()` renders a widget that was never shown. Converting both images to one format
        // leaves only the pixels to compare.
        const QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = reference->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(drawn == expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Captions, LabelWidgetLook,
    testing::Values(LookCase{"OneLine", "E001250"},
                    LookCase{"LinesByCrLfCrAndLf", "E001250\r\nE0012\rE00\nE"},
                    LookCase{"EndsWithALineBreak", "E001250\r\nE001250\r\n"},
                    LookCase{"OnlyALineBreak", "\r\n"},
                    LookCase{"TabsToEveryEighthColumn", "A\tB\r\n\tx\tyy\tzzzz"},
                    LookCase{"UnderlinesAndDoubleAmpersands", "A&B&&C &x W&W&i&&&j&"},
                    LookCase{"UnderlinedTab", "a&\tb"},
                    LookCase{"SpacesAtLineEnds", "  lead and trail  \r\nb&  "},
                    LookCase{"Latin1Letters", "\xC7\xE9\xFC\xB5\xDF\xFF"},
                    LookCase{"ControlAndC1Bytes", "[\x01\x1B\x7F\x80\x9C\x9F\xA0]"},
                    LookCase{"LoneAmpersand", "&"}, LookCase{"Empty", ""}),
    test::RowName());

// Counts the paint events a widget receives and gathers where they paint.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    QRegion painted;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // The region is in the widget's own coordinates, so the union can be tested against
            // rectangles measured from the label's top left corner.
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        // Returning false lets the event go on to the widget, which still paints normally.
        return false;
    }
};

// A shown window with a label at 8,8 in the program's font.
struct ShownLabel {
    QApplication& application = test::qtApplication();  // made before any widget
    QWidget window;
    LabelWidget* label;

    ShownLabel() {
        window.setFont(fontOfHeight(11));
        window.setAutoFillBackground(true);
        window.resize(320, 280);
        label = new LabelWidget(&window);
        label->move(8, 8);
        window.show();
    }
    // Meant to be polled: exposure is reported through the event loop, and the window handle is
    // null until the native window exists.
    bool exposed() {
        QApplication::processEvents();
        return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
    }
    // What the screen shows of the window, and the window drawn afresh in whole.
    QImage onScreen() const {
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage drawnAfresh() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// 126 bytes of a scale sending "E001250" CR LF without pause, read from `offset` on.
std::string readFromStream(std::size_t offset) {
    // Twenty frames of 9 bytes make 180, so offsets up to 54 yield the full 126 bytes. Offset 3
    // gives "1250", 13 whole frames and "E00"; offset 7 gives an empty line, 13 whole frames and
    // "E001250".
    std::string stream;
    for (int frame = 0; frame < 20; ++frame) {
        stream += "E001250\r\n";
    }
    return stream.substr(offset, 126);
}

TEST(LabelWidget, EqualLinesChangeNothingAndNewLinesRepaintOnce) {
    ShownLabel shown;
    LabelWidget* widget = shown.label;
    widget->setLines(labelLines("E001250"));
    ASSERT_TRUE(test::waitUntil([&] { return shown.exposed(); }));
    // Delivers paints still pending from showing the window, which would otherwise be counted
    // below.
    QApplication::processEvents();
    // Declared after `shown`, so it is destroyed before the label; Qt then drops the event filter
    // by itself.
    PaintCounter counter;
    widget->installEventFilter(&counter);
    const QSize oneLine = widget->size();

    widget->setLines(labelLines("E001250"));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(widget->size(), oneLine);

    widget->setLines(labelLines("E001250\r\nE001260"));
    EXPECT_TRUE(test::waitUntil([&] {
        QApplication::processEvents();
        return counter.paints > 0;
    }));
    EXPECT_EQ(counter.paints, 1);
    // The two lines differ only in a 5 and a 6, so equal width relies on the font giving both
    // digits the same advance.
    EXPECT_EQ(widget->width(), oneLine.width());
    EXPECT_EQ(widget->height(), 2 * oneLine.height());
    EXPECT_EQ(widget->text(), "E001250\nE001260");
}

TEST(LabelWidget, ChangesDrawnInPartShowWhatTheWholeLabelDrawnAfreshShows) {
    ShownLabel shown;
    ASSERT_TRUE(test::waitUntil([&] { return shown.exposed(); }));
    // Order matters: each step is drawn over what the previous one left. Offset 16 is 7 plus one
    // whole frame, so it sets the same lines again.
    const std::vector<std::pair<const char*, std::string>> steps = {
        {"read from a frame's start", readFromStream(0)},
        {"read from inside a frame", readFromStream(3)},
        {"read from further inside", readFromStream(7)},
        {"the same lines one line up", readFromStream(16)},
        {"back to a frame's start", readFromStream(0)},
        {"fewer lines", "E001250\r\nE001250\r\nE0"},
        {"the same first lines, the last one gone", "E001250\r\nE001250"},
        {"an underline and trailing spaces", "E0&01250  \r\nE001250  "},
        {"trailing spaces on a line no longer last", "E0&01250  \r\nE001250  \r\nx"},
        {"a wider line", "E001250\r\nE001250 and a much longer line\r\nx"},
        {"narrower again", "x\r\nE001250"},
        {"nothing", ""},
        {"a frame after nothing", readFromStream(5)},
    };
    for (const auto& [name, caption] : steps) {
        SCOPED_TRACE(name);
        shown.label->setLines(labelLines(caption));
        EXPECT_TRUE(test::waitUntil([&] {
            QApplication::processEvents();
            // Pixels left over from an earlier step appear only in the screen image, since the
            // fresh drawing starts from nothing.
            return shown.onScreen() == shown.drawnAfresh();
        })) << "the screen shows what the label drew before";
    }
}

TEST(LabelWidget, ARotatedReadRepaintsOnlyItsFirstAndLastLines) {
    ShownLabel shown;
    shown.label->setLines(labelLines(readFromStream(3)));
    ASSERT_TRUE(test::waitUntil([&] { return shown.exposed(); }));
    QApplication::processEvents();
    PaintCounter counter;
    shown.label->installEventFilter(&counter);

    // From offset 3 to 7 the first line goes from "1250" to empty and the last from "E00" to
    // "E001250". The 13 lines between stay equal and keep the label's width, so its size does not
    // change either.
    shown.label->setLines(labelLines(readFromStream(7)));
    ASSERT_TRUE(test::waitUntil([&] {
        QApplication::processEvents();
        return counter.paints > 0;
    }));
    const int lineHeight = shown.label->height() / 15;  // 15 lines, the first and last partial
    EXPECT_TRUE(counter.painted.intersects(QRect(0, 0, shown.label->width(), lineHeight)));
    EXPECT_TRUE(
        counter.painted.intersects(QRect(0, 14 * lineHeight, shown.label->width(), lineHeight)));
    EXPECT_FALSE(
        counter.painted.intersects(QRect(0, lineHeight, shown.label->width(), 13 * lineHeight)));
}

TEST(LabelWidget, RefitsWhenItsFontChanges) {
    test::qtApplication();
    QWidget window;
    window.setFont(fontOfHeight(11));
    auto* widget = new LabelWidget(&window);
    widget->setLines(labelLines("E001250"));
    const QSize small = widget->size();
    // Qt passes the font on to the child within this call, so the new size can be checked without
    // running the event loop.
    window.setFont(fontOfHeight(22));
    EXPECT_GT(widget->width(), small.width());
    EXPECT_GT(widget->height(), small.height());
    EXPECT_EQ(widget->size(), widget->sizeHint());
}

}  // namespace
}  // namespace tolvek
