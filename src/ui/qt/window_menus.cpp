#include "ui/qt/window_menus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <utility>

#include "app/settings_dialog_texts.h"

namespace tolvek {
namespace {

const QKeySequence kMenuKey(Qt::SHIFT | Qt::Key_F10);
const QKeySequence kSettingsKey(Qt::CTRL | Qt::Key_S);

}  // namespace

WindowMenus::WindowMenus(QWidget& window, QPlainTextEdit& memo,
                         std::function<void(ScaleCommand)> commandChosen,
                         std::function<void()> settingsChosen)
    : window_(window),
      memo_(memo),
      commandChosen_(std::move(commandChosen)),
      settingsChosen_(std::move(settingsChosen)),
      // The text carries its key itself, as the scale commands' texts do.
      settingsEntry_(QString::fromLatin1(settings_dialog::kMenuEntry) + QStringLiteral("\tCtrl+S")),
      settingsKey_(kSettingsKey, &window),
      menuKey_(kMenuKey, &window) {
    connect(&settingsEntry_, &QAction::triggered, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (settingsChosen_) {
                    settingsChosen_();
                }
            },
            Qt::QueuedConnection);
    });
    settingsKey_.setContext(Qt::WindowShortcut);
    connect(&settingsKey_, &QShortcut::activated, &settingsEntry_, &QAction::trigger);
    menuKey_.setContext(Qt::WindowShortcut);
    connect(&menuKey_, &QShortcut::activated, this, [this] { openFocusedContextMenu(); });

    memo_.installEventFilter(this);
    memo_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&memo_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu* const menu = memoMenu(position);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(memo_.viewport()->mapToGlobal(position));
    });
}

WindowMenus::~WindowMenus() {
    withdraw();
    memo_.removeEventFilter(this);
}

void WindowMenus::offer(bool tare, bool zero) {
    withdraw();
    // The texts carry their keys themselves, so that the menu shows them byte for byte.
    if (tare) {
        addCommand("Tare\tCtrl+T", QKeySequence(Qt::CTRL | Qt::Key_T), ScaleCommand::Tare);
    }
    if (zero) {
        addCommand("Zero\tCtrl+0", QKeySequence(Qt::CTRL | Qt::Key_0), ScaleCommand::Zero);
    }
}

void WindowMenus::withdraw() {
    offered_.clear();
    actions_.clear();  // a deleted action leaves the window and every menu it was in
}

void WindowMenus::addCommand(const char* text, const QKeySequence& keys, ScaleCommand command) {
    auto action = std::make_unique<QAction>(QString::fromLatin1(text));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action.get(), &QAction::triggered, this, [this, command] {
        if (commandChosen_) {
            commandChosen_(command);
        }
    });
    window_.addAction(action.get());
    offered_.push_back(action.get());
    actions_.push_back(std::move(action));
}

// The offered commands, a separator when there are any, then "Settings...".
void WindowMenus::addWindowEntries(QMenu& menu, QAction* before) {
    menu.insertActions(before, QList<QAction*>(offered_.begin(), offered_.end()));
    if (!offered_.empty()) {
        menu.insertSeparator(before);
    }
    menu.insertAction(before, &settingsEntry_);
}

void WindowMenus::popUpWindowMenu(const QPoint& globalPosition) {
    auto* const menu = new QMenu(&window_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addWindowEntries(*menu, nullptr);
    menu->popup(globalPosition);
}

QMenu* WindowMenus::memoMenu(const QPoint& position) {
    QMenu* const menu = memo_.createStandardContextMenu(position);
    QAction* const firstEditEntry = menu->actions().value(0);
    addWindowEntries(*menu, firstEditEntry);
    menu->insertSeparator(firstEditEntry);
    return menu;
}

// As the Menu key does: a keyboard context menu event for the focused widget, at its caret
// where it has one.
void WindowMenus::openFocusedContextMenu() {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target->window() != &window_) {
        target = &window_;
    }
    const QRect caret = target->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint position = caret.isValid() ? caret.center() : QPoint(0, 0);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, position, target->mapToGlobal(position));
    QCoreApplication::sendEvent(target, &event);
}

bool WindowMenus::isOwnShortcut(const QKeySequence& pressed) const {
    if (pressed == kMenuKey || pressed == kSettingsKey) {
        return true;
    }
    for (const QAction* action : offered_) {
        if (action->shortcut() == pressed) {
            return true;
        }
    }
    return false;
}

// A shortcut override the memo would accept keeps a key from the window's shortcuts: for the
// window's own keys it is left unaccepted, so that the shortcut runs.
bool WindowMenus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &memo_ && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(
            QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        if (isOwnShortcut(pressed)) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tolvek
