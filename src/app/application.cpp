#include "app/application.h"

#include <algorithm>
#include <exception>

#include "app/error_text.h"
#include "app/timer.h"
#include "base/failure.h"

namespace tolvek {

void TApplication::dispatchTick(const TTimer& timer) {
    dispatchEvent([&timer] { timer.Tick(); });
}

void TApplication::dispatchEvent(const std::function<void()>& handler) {
    if (terminated_) {
        return;
    }
    try {
        handler();
    } catch (const std::exception& failure) {
        // Not only the program's own failures: any other (e.g. out of memory) is reported the
        // same way rather than let it unwind through the window framework's message loop.
        showFailure(failure);
    }
}

void TApplication::showFailure(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const Failure*>(&failure)) {
        showException(own->message(), own->call());
    } else {
        showException(failure.what());
    }
}

void TApplication::showException(std::string_view message, std::string_view call) {
    if (terminated_) {
        return;
    }
    const std::string text = errorBoxText(message);
    if (heldBack(BoxKind::Error, text, call)) {
        return;
    }
    const OpenBox listed(open_, BoxKind::Error, text);
    boxes_.showErrorBox(text);
}

bool TApplication::messageDlg(std::string_view text) {
    if (terminated_) {
        return false;
    }
    if (heldBack(BoxKind::Message, text)) {
        return false;
    }
    const OpenBox listed(open_, BoxKind::Message, text);
    boxes_.showMessageDialog(std::string(text));
    return true;
}

bool TApplication::heldBack(BoxKind kind, std::string_view text, std::string_view call) {
    const bool sameCauseOpen = std::any_of(open_.begin(), open_.end(), [&](const ShownBox& box) {
        return box.kind == kind && (kind == BoxKind::Message || box.text == text);
    });
    if (!sameCauseOpen && openBoxes() < kMaxOpenBoxes) {
        return false;
    }
    // A write that failed before (standard error on a pipe whose reader has gone, a full
    // disk) must not silence the later ones.
    overflow_.clear();
    overflow_ << kApplicationTitle << ": " << text;
    if (!call.empty()) {
        overflow_ << " [" << call << "]";
    }
    overflow_ << std::endl;
    return true;
}

TApplication::OpenBox::OpenBox(std::vector<ShownBox>& open, BoxKind kind, std::string_view text)
    : open_(open) {
    open_.push_back({kind, std::string(text)});
}

// Boxes close innermost first: each show call returns only after those opened above it.
TApplication::OpenBox::~OpenBox() {
    open_.pop_back();
}

void TApplication::terminate() {
    if (terminated_) {
        return;
    }
    terminated_ = true;
    boxes_.closeAllBoxes();
}

}  // namespace tolvek
