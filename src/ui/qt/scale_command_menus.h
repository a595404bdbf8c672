#pragma once
// The scale commands the main window offers on Qt. For each offered command an action on the
// window, "Tare\tCtrl+T" or "Zero\tCtrl+0", whose shortcut works while the window is active
// whichever of its widgets has the focus (the memo's own key handling never takes these keys);
// the window's context menu holding those actions; the memo's own edit menu with them at its
// top above a separator; and Shift+F10, which opens the focused widget's context menu as the
// Menu key does. With nothing offered none of these exist and the window is as it was.
//
// offer()            replaces what is offered; offering nothing undoes every change
// offered()          the offered actions, in menu order
// popUpWindowMenu()  opens the window's menu at a screen position; false when nothing is offered
// memoMenu()         the memo's edit menu for a viewport position, the offered actions on top;
//                    the caller owns it

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QPlainTextEdit>
#include <QPoint>
#include <QShortcut>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "scale/scale_commands.h"

namespace tolvek {

class ScaleCommandMenus : public QObject {
  public:
    ScaleCommandMenus(QWidget& window, QPlainTextEdit& memo,
                      std::function<void(ScaleCommand)> chosen);
    ~ScaleCommandMenus() override;
    ScaleCommandMenus(const ScaleCommandMenus&) = delete;
    ScaleCommandMenus& operator=(const ScaleCommandMenus&) = delete;

    void offer(bool tare, bool zero);
    const std::vector<QAction*>& offered() const { return offered_; }
    bool popUpWindowMenu(const QPoint& globalPosition);
    QMenu* memoMenu(const QPoint& position);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void withdraw();
    void addAction(const char* text, const QKeySequence& keys, ScaleCommand command);
    void openFocusedContextMenu();
    bool isOwnShortcut(const QKeySequence& pressed) const;

    QWidget& window_;
    QPlainTextEdit& memo_;
    std::function<void(ScaleCommand)> chosen_;
    std::vector<std::unique_ptr<QAction>> actions_;  // added to the window
    std::vector<QAction*> offered_;                  // the same, as Qt lists them
    std::unique_ptr<QShortcut> menuKey_;             // Shift+F10
};

}  // namespace tolvek
