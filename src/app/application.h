#pragma once
// TApplication: the application object. It dispatches the timer's ticks, shows every failure
// that leaves a tick in an error box, shows the message dialog, keeps the end mark, and bounds
// how many boxes stand open at once.
//
// Boxes are modal and ticks keep running inside them, so a tick may run a whole nested cycle
// that opens another box on top. One box stands for one cause: while an error box with the
// same text, or any message dialog, is open, what would open another is written to the
// overflow stream (standard error) instead, and the tick runs on as before; a box for another
// text still opens on top. At most kMaxOpenBoxes stand open; what would open one more goes to
// the overflow stream as well. Once a box has been answered, the next one for its cause opens.
// A line on the overflow stream reads "Tolvek1s: <box text>", followed by " [<call>]" for a
// failure that names the system call that failed; the box itself never shows the call.

#include <exception>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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
    // Runs an event's handler (bytes arrived at the port) the same way: a failure that
    // leaves it is shown in an error box. Does nothing once the end has been requested.
    void dispatchEvent(const std::function<void()>& handler);

    // The error box for a failure that left a handler: a program Failure's message and call,
    // any other exception's what().
    void showFailure(const std::exception& failure);
    // The error box for a failure's message, with the full-stop rule; `call` names the system
    // call that failed, or is empty.
    void showException(std::string_view message, std::string_view call = {});

    // The message dialog. False when it did not open: while another one is open or at the
    // cap (the text went to the overflow stream), or once the end has been requested.
    bool messageDlg(std::string_view text);

    // Sets the end mark and closes every open box without an answer. Idempotent.
    void terminate();
    bool terminated() const { return terminated_; }
    int openBoxes() const { return static_cast<int>(open_.size()); }

  private:
    enum class BoxKind { Error, Message };
    struct ShownBox {
        BoxKind kind;
        std::string text;
    };

    // Lists a box for as long as it stands open.
    class OpenBox {
      public:
        OpenBox(std::vector<ShownBox>& open, BoxKind kind, std::string_view text);
        ~OpenBox();
        OpenBox(const OpenBox&) = delete;
        OpenBox& operator=(const OpenBox&) = delete;

      private:
        std::vector<ShownBox>& open_;
    };

    // True when a box of `kind` for `text` must not open: one for the same cause is open, or
    // the cap is reached. `text` then goes to the overflow stream, with `call` when named.
    bool heldBack(BoxKind kind, std::string_view text, std::string_view call = {});

    BoxPresenter& boxes_;
    std::ostream& overflow_;
    std::vector<ShownBox> open_;  // lowest first
    bool terminated_ = false;
};

}  // namespace tolvek
