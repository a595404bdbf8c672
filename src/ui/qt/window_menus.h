#pragma once
// The main window's menus and keys on Qt. "Settings..." is always offered: its entry
// ("&Settings...\tCtrl+S") in the window's context menu and at the top of the memo's edit menu,
// and Ctrl+S while the window is active, whichever of its widgets has the focus. Chosen, it is
// passed on once control is back in the event loop, so that no menu or key handler is on the
// stack while the settings dialog runs. Offered scale commands come as actions on the window,
// "Tare\tCtrl+T" or "Zero\tCtrl+0", with shortcuts that work the same way, above "Settings..."
// in both menus; without an offer the window has no such actions or keys. Shift+F10 opens the
// focused widget's context menu as the Menu key does. The memo's own key handling never takes
// these keys.
//
// offer()            replaces the offered scale commands; offering neither withdraws them
// offered()          the offered scale commands' actions, in menu order
// settingsEntry()    the "Settings..." entry as the menus show it
// popUpWindowMenu()  opens the window's menu at a screen position
// memoMenu()         the memo's edit menu for a viewport position, the window's entries on
//                    top; the caller owns it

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

class WindowMenus : public QObject {
  public:
    WindowMenus(QWidget& window, QPlainTextEdit& memo,
                std::function<void(ScaleCommand)> commandChosen,
                std::function<void()> settingsChosen);
    ~WindowMenus() override;
    WindowMenus(const WindowMenus&) = delete;
    WindowMenus& operator=(const WindowMenus&) = delete;

    void offer(bool tare, bool zero);
    const std::vector<QAction*>& offered() const { return offered_; }
    QAction& settingsEntry() { return settingsEntry_; }
    void popUpWindowMenu(const QPoint& globalPosition);
    QMenu* memoMenu(const QPoint& position);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void withdraw();
    void addCommand(const char* text, const QKeySequence& keys, ScaleCommand command);
    void addWindowEntries(QMenu& menu, QAction* before);
    void openFocusedContextMenu();
    bool isOwnShortcut(const QKeySequence& pressed) const;

    QWidget& window_;
    QPlainTextEdit& memo_;
    std::function<void(ScaleCommand)> commandChosen_;
    std::function<void()> settingsChosen_;
    QAction settingsEntry_;                          // in the menus only: Ctrl+S is its own key
    QShortcut settingsKey_;                          // Ctrl+S
    QShortcut menuKey_;                              // Shift+F10
    std::vector<std::unique_ptr<QAction>> actions_;  // the scale commands, added to the window
    std::vector<QAction*> offered_;                  // the same, as Qt lists them
};

}  // namespace tolvek
