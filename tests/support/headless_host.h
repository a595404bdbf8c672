#pragma once
// A FormHost without a window: a fixed outer height, messages kept in a list (and answered
// at once), and a flag for the close request.

#include <string>
#include <vector>

#include "app/form_host.h"

namespace tolvek::test {

class HeadlessHost : public FormHost {
  public:
    explicit HeadlessHost(int outerHeight = 126) : height_(outerHeight) {}

    int outerHeight() const override { return height_; }
    bool showMessage(const std::string& text) override {
        messages_.push_back(text);
        return true;
    }
    void closeMainWindow() override { closeRequested_ = true; }

    void setOuterHeight(int height) { height_ = height; }
    const std::vector<std::string>& messages() const { return messages_; }
    bool closeRequested() const { return closeRequested_; }

  private:
    int height_;
    std::vector<std::string> messages_;
    bool closeRequested_ = false;
};

}  // namespace tolvek::test
