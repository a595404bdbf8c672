#pragma once
// The main window Tolvek1s on Qt: caption "Tolvek1s", at 301,171, outer size 327 by 126 with
// the window manager's frame included, no maximise button, button-face colour, the program's
// font and icon. It shows Label1 (auto-sizing, at 8,8) and Memo1 (185 by 65 at 80,8), and
// is the form's host: outer height, message dialog, close request. Setting the memo's text
// leaves it with the caret at the start, nothing selected, no undo history; a memo already in
// exactly that state with that text is left alone, so it is not laid out and drawn again.
// "Settings..." and the offered scale commands come as its context menus and keys
// (window_menus.h); they change neither its size nor its components or their places.

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/form_host.h"
#include "app/label.h"
#include "app/memo.h"
#include "app/options.h"
#include "app/window_layer.h"
#include "ui/qt/label_widget.h"
#include "ui/qt/window_menus.h"

namespace tolvek {

class TApplication;

class MainWindow : public QWidget, public ProgramWindow {
    Q_OBJECT
  public:
    // `onClose` runs when the window is closed, by the user or by the form; `onScaleCommand`
    // when the user chose an offered scale command; `onSettings` when the user chose
    // "Settings...". Empty functions do nothing.
    MainWindow(TApplication& application, std::function<void()> onClose,
               std::function<void(ScaleCommand)> onScaleCommand, std::function<void()> onSettings);
    ~MainWindow() override;

    // Shows the window at its stored place and size, maximised or minimised.
    void showAtStart(ShowMode mode) override;
    // Where the user's edits of the memo go; null to stop them.
    void setMemoModel(TMemo* memo) override { memoModel_ = memo; }
    void leaveScreen() override { hide(); }
    void offerScaleCommands(bool tare, bool zero) override;

    int outerHeight() const override;
    bool showMessage(const std::string& text) override;
    void closeMainWindow() override { close(); }

    void showLabel(const std::vector<LabelLine>& lines) override;
    void showMemoText(const std::string& bytes) override;

    LabelWidget& label() { return *label_; }
    QPlainTextEdit& memo() { return *memo_; }
    // The offered commands' actions, in menu order; none until some are offered.
    const std::vector<QAction*>& scaleCommandActions() const { return menus_->offered(); }
    // The memo's edit menu as its context menu shows it now; the caller owns it.
    QMenu* memoContextMenu(const QPoint& position);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void fitOuterSize();
    void memoEdited();
    bool memoShows(const QString& text) const;

    TApplication& application_;
    std::function<void()> onClose_;
    LabelWidget* label_;
    QPlainTextEdit* memo_;
    TMemo* memoModel_ = nullptr;
    bool showingMemo_ = false;
    QString memoShown_;  // the text last set in the memo
    bool outerSizeFitted_ = false;
    QSize fittedMargins_;                 // the frame the outer size was fitted to
    QSize fittedSize_;                    // the inner size that fit set
    std::unique_ptr<WindowMenus> menus_;  // goes before the label and the memo
};

}  // namespace tolvek
