#pragma once
// The error box and the message dialog on Qt. Both are application-modal and run their own
// event loop, in which ticks keep coming. Every box stands in a list while it is open, so
// that the end of the program can close them all without an answer.

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "app/application.h"

namespace tolvek {

class QtBoxPresenter : public BoxPresenter {
  public:
    // Caption "Tolvek1s", stop icon, one OK.
    void showErrorBox(const std::string& text) override;
    // Caption "Tolvek1s", no icon, one OK (default and cancel), centred on the screen, the
    // text wrapped at half the screen's width.
    void showMessageDialog(const std::string& text) override;
    void closeAllBoxes() override;

    // The boxes open now, the lowest first.
    std::vector<QDialog*> openBoxes() const;

  private:
    void runModal(QDialog& box);

    std::vector<QPointer<QDialog>> open_;
};

}  // namespace tolvek
