#pragma once
// TMemo: the multi-line text box. Holds the bytes it was given, cut before the first NUL,
// and gives exactly those back; the widget only displays them.

#include <string>
#include <string_view>

namespace tolvek {

class MemoView {
  public:
    virtual ~MemoView() = default;
    virtual void showMemoText(const std::string& bytes) = 0;
};

class TMemo {
  public:
    // Starts with the text "Memo1", already shown in the view.
    explicit TMemo(MemoView* view = nullptr);
    const std::string& Text() const { return text_; }
    void setText(std::string_view bytes);
    // The user typed into the widget: its text, as bytes, becomes the memo's text.
    void userEdited(std::string bytes) { text_ = std::move(bytes); }

  private:
    MemoView* view_;
    std::string text_ = "Memo1";
};

}  // namespace tolvek
