#pragma once
// The error box and the message dialog on Qt. Each runs its own event loop, in which ticks
// keep coming, until it is answered or closed without an answer. While boxes are open only
// the topmost takes input: mouse, keyboard and wheel input meant for the program's other
// windows (the main window, the boxes beneath) is dropped, and the window that was active
// gets the activation and the focus back when the box closes. Qt's own modality would block
// the same input but would also drop the window manager's request to close the main window,
// which must end the program at any time. Every box stands in a list while it is open, so
// that the end of the program can close them all without an answer.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <memory>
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

    QtBoxPresenter();
    ~QtBoxPresenter() override;
    QtBoxPresenter(const QtBoxPresenter&) = delete;
    QtBoxPresenter& operator=(const QtBoxPresenter&) = delete;

    // The boxes open now, the lowest first.
    std::vector<QDialog*> openBoxes() const;
    // Runs another dialog as the boxes run, one of them until it is finished.
    void runDialog(QDialog& dialog) { runModal(dialog); }

  private:
    class InputForTopmostBox;

    void runModal(QDialog& box);

    std::vector<QPointer<QDialog>> open_;
    std::unique_ptr<InputForTopmostBox> inputFilter_;  // while a box is open
};

}  // namespace tolvek
