#pragma once
// TApplication: the application object. It dispatches the timer's ticks, shows every failure
// that leaves a tick in an error box, shows the message dialog, keeps the end mark, and bounds
// how many boxes stand open at once.
//
// Boxes are modal and ticks keep running inside them, so a tick may run a whole nested cycle
// that opens another box on top. At most kMaxOpenBoxes stand open; what would open one more
// is written to the overflow stream instead.

#include <ostream>
#include <string>
#include <string_view>

namespace tolvek {

class TTimer;

inline constexpr char kApplicationTitle[] = "Tolvek1s";
inline constexpr int kMaxOpenBoxes = 10;

// The boxes as the window framework shows them. Each show call returns once the box has been
// answered, or closed without an answer because the program is ending.
class BoxPresenter {
  public:
    virtual ~BoxPresenter() = default;
    virtual void showErrorBox(const std::string& text) = 0;
    virtual void showMessageDialog(const std::string& text) = 0;
    // Every box still open closes without an answer.
    virtual void closeAllBoxes() = 0;
};

class TApplication {
  public:
    TApplication(BoxPresenter& boxes, std::ostream& overflow)
        : boxes_(boxes), overflow_(overflow) {}

    // Runs one tick of `timer`. A failure that leaves it is shown in an error box; nothing
    // else catches it. Does nothing once the end has been requested.
    void dispatchTick(const TTimer& timer);

    // The error box for a failure's message, with the full-stop rule.
    void showException(std::string_view message);

    // The message dialog. False when it did not open: at the cap (the text went to the
    // overflow stream) or once the end has been requested.
    bool messageDlg(std::string_view text);

    // Sets the end mark and closes every open box without an answer. Idempotent.
    void terminate();
    bool terminated() const { return terminated_; }
    int openBoxes() const { return openBoxes_; }

  private:
    // Counts a box for as long as it stands open.
    class OpenBox {
      public:
        explicit OpenBox(int& count) : count_(count) { ++count_; }
        ~OpenBox() { --count_; }
        OpenBox(const OpenBox&) = delete;
        OpenBox& operator=(const OpenBox&) = delete;

      private:
        int& count_;
    };

    // At the cap, writes `text` to the overflow stream instead of a box and returns true.
    bool overflowed(std::string_view text);

    BoxPresenter& boxes_;
    std::ostream& overflow_;
    int openBoxes_ = 0;
    bool terminated_ = false;
};

}  // namespace tolvek
