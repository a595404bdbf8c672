#include "app/application.h"

#include <exception>

#include "app/error_text.h"
#include "app/timer.h"
#include "base/failure.h"

namespace tolvek {

void TApplication::dispatchTick(const TTimer& timer) {
    if (terminated_) {
        return;
    }
    try {
        timer.Tick();
    } catch (const Failure& failure) {
        showException(failure.message());
    } catch (const std::exception& failure) {
        // Not one of the program's own failures (e.g. out of memory): reported the same way
        // rather than let it unwind through the window framework's message loop.
        showException(failure.what());
    }
}

void TApplication::showException(std::string_view message) {
    if (terminated_) {
        return;
    }
    const std::string text = errorBoxText(message);
    if (overflowed(text)) {
        return;
    }
    const OpenBox counted(openBoxes_);
    boxes_.showErrorBox(text);
}

bool TApplication::messageDlg(std::string_view text) {
    if (terminated_) {
        return false;
    }
    if (overflowed(text)) {
        return false;
    }
    const OpenBox counted(openBoxes_);
    boxes_.showMessageDialog(std::string(text));
    return true;
}

bool TApplication::overflowed(std::string_view text) {
    if (openBoxes_ < kMaxOpenBoxes) {
        return false;
    }
    // A write that failed before (standard error on a pipe whose reader has gone, a full
    // disk) must not silence the later ones.
    overflow_.clear();
    overflow_ << kApplicationTitle << ": " << text << std::endl;
    return true;
}

void TApplication::terminate() {
    if (terminated_) {
        return;
    }
    terminated_ = true;
    boxes_.closeAllBoxes();
}

}  // namespace tolvek
