#include "app/label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvek {
namespace {

using namespace std::string_literals;

// A line written as text with the underlined characters in [brackets].
LabelLine line(const std::string& marked) {
    LabelLine runs;
    bool underlined = false;
    for (const char c : marked) {
        if (c == '[' || c == ']') {
            underlined = c == '[';
            continue;
        }
        if (runs.empty() || runs.back().underlined != underlined) {
            runs.push_back(LabelRun{{}, underlined});
        }
        runs.back().text.push_back(c);
    }
    return runs;
}

TEST(LabelLines, ShowsBytesAsTheLabelDrawsThem) {
    const struct {
        std::string caption;
        std::vector<LabelLine> shown;
    } cases[] = {
        {"", {}},
        {"E001234", {line("E001234")}},
        {"E001234\r\nE001235", {line("E001234"), line("E001235")}},
        {"a\nb\rc", {line("a"), line("b"), line("c")}},
        {"a\r\n\r\nb", {line("a"), line(""), line("b")}},
        {"a\r\n", {line("a"), line("")}},
        {"A&Bc", {line("A[B]c")}},
        {"A&&B", {line("A&B")}},
        {"&&&x", {line("&[x]")}},
        {"end&", {line("end")}},
        {"a&\r\nb", {line("a"), line("b")}},
        {"ab\tc", {line("ab      c")}},
        {"\t\tx", {line("                x")}},
        {"&\tx", {line("[ ]       x")}},
        {"\xE9\xB0", {line("\xE9\xB0")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labelLines(c.caption), c.shown) << "caption: " << c.caption;
    }
}

class RecordingLabelView : public LabelView {
  public:
    void showLabel(const std::vector<LabelLine>& lines) override { shown.push_back(lines); }
    std::vector<std::vector<LabelLine>> shown;
};

TEST(TLabel, CaptionIsCutAtNulAndAnUnchangedTextIsNotRedrawn) {
    RecordingLabelView view;
    TLabel label(&view);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown.back(), std::vector<LabelLine>{line("Label1")});

    const struct {
        std::string caption;
        std::string held;
        bool redrawn;
    } steps[] = {
        {"Label1", "Label1", false},   {"E001234", "E001234", true},
        {"E001234", "E001234", false}, {"E001234\0junk"s, "E001234", false},
        {"E00\0xyz"s, "E00", true},    {"", "", true},
        {"\0abc"s, "", false},
    };
    for (const auto& step : steps) {
        const std::size_t before = view.shown.size();
        label.setCaption(step.caption);
        EXPECT_EQ(label.Caption(), step.held);
        EXPECT_EQ(view.shown.size() - before, step.redrawn ? 1u : 0u) << step.held;
    }
    EXPECT_TRUE(view.shown.back().empty());
}

}  // namespace
}  // namespace tolvek
