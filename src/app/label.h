#pragma once
// TLabel: the auto-sizing label. Holds its caption as bytes, cut before the first NUL;
// setting the caption it already holds changes nothing. What it shows is worked out by
// labelLines(): bytes as Latin-1 characters, line breaks, expanded tabs, accelerator marks.

#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

// A stretch of one shown line: Latin-1 bytes (tabs already expanded), underlined or not.
struct LabelRun {
    std::string text;
    bool underlined = false;
    bool operator==(const LabelRun&) const = default;
};
using LabelLine = std::vector<LabelRun>;

inline constexpr int kLabelTabColumns = 8;

// What a caption shows: CR LF, a lone CR and a lone LF each start a new line; a tab moves
// to the next multiple of kLabelTabColumns; "&" is not shown and underlines the character
// after it, "&&" shows one "&". An empty caption shows no line.
std::vector<LabelLine> labelLines(std::string_view caption);

// Where the label draws: receives what to show each time the caption changes.
class LabelView {
  public:
    virtual ~LabelView() = default;
    virtual void showLabel(const std::vector<LabelLine>& lines) = 0;
};

class TLabel {
  public:
    // Starts with the caption "Label1", already shown in the view.
    explicit TLabel(LabelView* view = nullptr);
    const std::string& Caption() const { return caption_; }
    void setCaption(std::string_view bytes);

  private:
    LabelView* view_;
    std::string caption_ = "Label1";
};

}  // namespace tolvek
