/*
 * Keeps the memo's bytes and shows the view the whole text on each setText(), changed or not.
 */
#include "app/memo.h"

namespace tolvek {

TMemo::TMemo(MemoView* view) : view_(view) {
    if (view_ != nullptr) {
        view_->showMemoText(text_);
    }
}

void TMemo::setText(std::string_view bytes) {
    text_ = std::string(bytes.substr(0, bytes.find('\0')));
    if (view_ != nullptr) {
        view_->showMemoText(text_);
    }
}

}  // namespace tolvek
