#include "ui/qt/scale_command_menus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <utility>

namespace tolvek {
namespace {

const QKeySequence kMenuKey(Qt::SHIFT | Qt::Key_F10);

}  // namespace

ScaleCommandMenus::ScaleCommandMenus(QWidget& window, QPlainTextEdit& memo,
                                     std::function<void(ScaleCommand)> chosen)
    : window_(window), memo_(memo), chosen_(std::move(chosen)) {}

ScaleCommandMenus::~ScaleCommandMenus() {
    withdraw();
}

void ScaleCommandMenus::offer(bool tare, bool zero) {
    withdraw();
    if (!tare && !zero) {
        return;
    }
    // The texts carry their keys themselves, so that the menu shows them byte for byte.
    if (tare) {
        addAction("Tare\tCtrl+T", QKeySequence(Qt::CTRL | Qt::Key_T), ScaleCommand::Tare);
    }
    if (zero) {
        addAction("Zero\tCtrl+0", QKeySequence(Qt::CTRL | Qt::Key_0), ScaleCommand::Zero);
    }
    menuKey_ = std::make_unique<QShortcut>(kMenuKey, &window_);
    menuKey_->setContext(Qt::WindowShortcut);
    connect(menuKey_.get(), &QShortcut::activated, this, [this] { openFocusedContextMenu(); });

    // The memo's editing keys must not take the offered keys from the window's shortcuts.
    memo_.installEventFilter(this);
    memo_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&memo_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu* const menu = memoMenu(position);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(memo_.viewport()->mapToGlobal(position));
    });
}

void ScaleCommandMenus::withdraw() {
    disconnect(&memo_, &QWidget::customContextMenuRequested, this, nullptr);
    memo_.setContextMenuPolicy(Qt::DefaultContextMenu);
    memo_.removeEventFilter(this);
    menuKey_.reset();
    offered_.clear();
    actions_.clear();  // a deleted action leaves the window and every menu it was in
}

void ScaleCommandMenus::addAction(const char* text, const QKeySequence& keys,
                                  ScaleCommand command) {
    auto action = std::make_unique<QAction>(QString::fromLatin1(text));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action.get(), &QAction::triggered, this, [this, command] {
        if (chosen_) {
            chosen_(command);
        }
    });
    window_.addAction(action.get());
    offered_.push_back(action.get());
    actions_.push_back(std::move(action));
}

bool ScaleCommandMenus::popUpWindowMenu(const QPoint& globalPosition) {
    if (offered_.empty()) {
        return false;
    }
    auto* const menu = new QMenu(&window_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(QList<QAction*>(offered_.begin(), offered_.end()));
    menu->popup(globalPosition);
    return true;
}

QMenu* ScaleCommandMenus::memoMenu(const QPoint& position) {
    QMenu* const menu = memo_.createStandardContextMenu(position);
    QAction* const firstEditEntry = menu->actions().value(0);
    menu->insertActions(firstEditEntry, QList<QAction*>(offered_.begin(), offered_.end()));
    menu->insertSeparator(firstEditEntry);
    return menu;
}

// As the Menu key does: a keyboard context menu event for the focused widget, at its caret
// where it has one.
void ScaleCommandMenus::openFocusedContextMenu() {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target->window() != &window_) {
        target = &window_;
    }
    const QRect caret = target->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint position = caret.isValid() ? caret.center() : QPoint(0, 0);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, position, target->mapToGlobal(position));
    QCoreApplication::sendEvent(target, &event);
}

bool ScaleCommandMenus::isOwnShortcut(const QKeySequence& pressed) const {
    if (pressed == kMenuKey) {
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
// offered keys it is left unaccepted, so that the shortcut runs.
bool ScaleCommandMenus::eventFilter(QObject* watched, QEvent* event) {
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
