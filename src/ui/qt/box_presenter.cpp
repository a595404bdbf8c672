#include "ui/qt/box_presenter.h"
#include "ui/qt/shown_text.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace tolvek {
namespace {

QRect screenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// The frame the window manager puts around `window`.
QMargins frameMargins(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Places the window's frame in the middle of the screen's work area. A dialog that is just
// being shown has no frame yet: it will get the one the program's framed windows have.
void centreOnScreen(QWidget& window) {
    QMargins frame = frameMargins(window);
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (!frame.isNull()) {
            break;
        }
        if (other != &window && other->isVisible()) {
            frame = frameMargins(*other);
        }
    }
    const QRect area = screenArea();
    const QSize outer = window.size().grownBy(frame);
    // A window's position is that of its frame's top left corner.
    window.move(area.x() + (area.width() - outer.width()) / 2,
                area.y() + (area.height() - outer.height()) / 2);
}

// The message dialog centres itself when it is shown, with the frame it is expected to get,
// and once more when the window manager has framed it, with its own.
class MessageDialog : public QDialog {
  public:
    MessageDialog()
        : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {}

  protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        centreOnScreen(*this);
    }
    void moveEvent(QMoveEvent* event) override {
        QDialog::moveEvent(event);
        if (!centredInOwnFrame_ && !frameMargins(*this).isNull()) {
            centredInOwnFrame_ = true;
            centreOnScreen(*this);
        }
    }

  private:
    bool centredInOwnFrame_ = false;
};

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Drops the user's input for every window but the topmost open box.
class QtBoxPresenter::InputForTopmostBox : public QObject {
  public:
    explicit InputForTopmostBox(const std::vector<QPointer<QDialog>>& open) : open_(open) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputForTopmostBox() override { QCoreApplication::instance()->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!isUserInput(event->type()) || !receiver->isWidgetType() || open_.empty()) {
            return false;
        }
        // A popup (a combo box's list, a context menu) belongs to the window it opened from.
        const QWidget* window = static_cast<QWidget*>(receiver)->window();
        while (window->windowType() == Qt::Popup && window->parentWidget() != nullptr) {
            window = window->parentWidget()->window();
        }
        return window != open_.back().data();
    }

  private:
    const std::vector<QPointer<QDialog>>& open_;
};

QtBoxPresenter::QtBoxPresenter() = default;
QtBoxPresenter::~QtBoxPresenter() = default;

void QtBoxPresenter::showErrorBox(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), shownText(text),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    runModal(box);
}

void QtBoxPresenter::showMessageDialog(const std::string& text) {
    MessageDialog dialog;
    dialog.setWindowTitle(QString::fromLatin1(kApplicationTitle));

    auto* message = new QLabel(shownText(text), &dialog);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    // Lines fill up to half the screen's width; the dialog fits the widest of them.
    const QRect wrapped = QFontMetrics(message->font())
                              .boundingRect(QRect(0, 0, screenArea().width() / 2, 100000),
                                            Qt::TextWordWrap, message->text());
    message->setFixedWidth(wrapped.width() + 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, &dialog);
    buttons->setCenterButtons(true);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);  // Enter; Esc and the close box reject the dialog
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(message);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    dialog.adjustSize();
    centreOnScreen(dialog);
    runModal(dialog);
}

void QtBoxPresenter::runModal(QDialog& box) {
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    open_.emplace_back(&box);
    if (inputFilter_ == nullptr) {
        inputFilter_ = std::make_unique<InputForTopmostBox>(open_);
    }
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    box.setWindowModality(Qt::NonModal);  // a message box makes itself modal
    box.show();
    box.activateWindow();
    loop.exec(QEventLoop::DialogExec);
    open_.erase(std::remove(open_.begin(), open_.end(), QPointer<QDialog>(&box)), open_.end());
    if (open_.empty()) {
        inputFilter_.reset();
    }
    if (!active.isNull() && active->isVisible()) {
        active->activateWindow();
        if (!focus.isNull()) {
            focus->setFocus();
        }
    }
}

void QtBoxPresenter::closeAllBoxes() {
    // Innermost first; each box's own loop returns once control gets back to it.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if (!it->isNull()) {
            (*it)->reject();
        }
    }
}

std::vector<QDialog*> QtBoxPresenter::openBoxes() const {
    std::vector<QDialog*> boxes;
    for (const QPointer<QDialog>& box : open_) {
        if (!box.isNull()) {
            boxes.push_back(box.data());
        }
    }
    return boxes;
}

}  // namespace tolvek
