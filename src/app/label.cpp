/*
 * labelLines() walks the caption once, resolves line breaks and ampersands, and feeds the other
 * characters to LineBuilder, which counts columns for tabs and gathers runs. TLabel keeps the raw
 * caption and hands its view freshly built lines. finish() moves the lines out, so a builder
 * serves one caption.
 */
#include "app/label.h"

namespace tolvek {
namespace {

// Builds lines run by run, merging neighbours that share the underline.
class LineBuilder {
  public:
    void put(char c, bool underlined) {
        if (c == '\t') {
            // Column 3 gives 8 - 3 = 5 spaces; column 8 gives a full 8, so a tab is never empty.
            const int spaces = kLabelTabColumns - column_ % kLabelTabColumns;
            for (int i = 0; i < spaces; ++i) {
                putOne(' ', underlined && i == 0);
            }
            return;
        }
        putOne(c, underlined);
    }
    void breakLine() {
        lines_.push_back(std::move(current_));
        current_.clear();
        column_ = 0;
    }
    std::vector<LabelLine> finish() {
        // Added even when empty, so a caption ending in a line break shows a blank last line.
        lines_.push_back(std::move(current_));
        return std::move(lines_);
    }

  private:
    void putOne(char c, bool underlined) {
        if (current_.empty() || current_.back().underlined != underlined) {
            current_.push_back(LabelRun{{}, underlined});
        }
        current_.back().text.push_back(c);
        ++column_;
    }

    std::vector<LabelLine> lines_;
    LabelLine current_;
    int column_ = 0;
};

}  // namespace

std::vector<LabelLine> labelLines(std::string_view caption) {
    if (caption.empty()) {
        return {};
    }
    LineBuilder builder;
    bool underlineNext = false;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < caption.size() && caption[i + 1] == '\n') {
                ++i;
            }
            builder.breakLine();
            underlineNext = false;
            continue;
        }
        // The mark waits for the next character; before a line break or at the caption's end it
        // shows nothing.
        if (c == '&' && !underlineNext) {
            underlineNext = true;
            continue;
        }
        // "&&" shows one ampersand, not underlined.
        builder.put(c, underlineNext && c != '&');
        underlineNext = false;
    }
    return builder.finish();
}

TLabel::TLabel(LabelView* view) : view_(view) {
    if (view_ != nullptr) {
        view_->showLabel(labelLines(caption_));
    }
}

void TLabel::setCaption(std::string_view bytes) {
    const std::string_view shown = bytes.substr(0, bytes.find('\0'));
    if (shown == caption_) {
        return;
    }
    caption_ = std::string(shown);
    if (view_ != nullptr) {
        view_->showLabel(labelLines(caption_));
    }
}

}  // namespace tolvek
