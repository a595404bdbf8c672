#include "ui/qt/main_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <utility>

#include "app/application.h"
#include "app/form_layout.h"
#include "ui/qt/shown_text.h"

// The compiled-in icon sits in this static library, where nothing else would pull its
// resource into the program: it is registered here, where it is used.
static void registerProgramIcon() {
    Q_INIT_RESOURCE(program_icon);
}

namespace tolvek {
namespace {

// The memo's text as bytes, with CR LF line breaks.
std::string toMemoBytes(const QString& text) {
    QString withBreaks = text;
    withBreaks.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return bytesOf(withBreaks);
}

// The installed theme's "tolvek1s", or else the same picture compiled in (src/icon/). The
// compiled-in pictures are read by Qt's own PNG reader alone: an image reader left to detect
// the format asks every image plugin first, which loads them all (and libjpeg) into every
// start.
QIcon programIcon() {
    static const bool registered = (registerProgramIcon(), true);
    (void)registered;
    QIcon compiledIn;
    for (const int size : {16, 32, 48}) {
        QImageReader reader(QStringLiteral(":/icon/tolvek1s-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        if (!picture.isNull()) {
            compiledIn.addPixmap(QPixmap::fromImage(picture));
        }
    }
    return QIcon::fromTheme(QStringLiteral("tolvek1s"), compiledIn);
}

}  // namespace

MainWindow::MainWindow(TApplication& application, std::function<void()> onClose,
                       std::function<void(ScaleCommand)> onScaleCommand,
                       std::function<void()> onSettings)
    : application_(application), onClose_(std::move(onClose)) {
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    // Customised hints, so that the window manager offers no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(programIcon());

    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);
    setAutoFillBackground(true);

    // The font (or the nearest the system has) at its height for this screen; the label
    // and the memo grow with the text height when the screen is not at 96 pixels per inch.
    QFont designFont(QStringLiteral("MS Sans Serif"));
    designFont.setStyleHint(QFont::SansSerif);
    designFont.setPixelSize(kDesignFontPixelHeight);
    QFont font = designFont;
    font.setPixelSize(fontPixelHeight(logicalDpiY()));
    setFont(font);
    const int textHeight = QFontMetrics(font).height();
    const int designTextHeight = QFontMetrics(designFont).height();
    const Bounds labelBounds = scaledBounds(kLabel1Bounds, textHeight, designTextHeight);
    const Bounds memoBounds = scaledBounds(kMemo1Bounds, textHeight, designTextHeight);

    // The label first: the memo, created after it, covers a long label where they overlap.
    label_ = new LabelWidget(this);
    label_->setGeometry(labelBounds.left, labelBounds.top, labelBounds.width, labelBounds.height);

    memo_ = new QPlainTextEdit(this);
    memo_->setGeometry(memoBounds.left, memoBounds.top, memoBounds.width, memoBounds.height);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setTabChangesFocus(true);
    memo_->setFocus();
    connect(memo_, &QPlainTextEdit::textChanged, this, &MainWindow::memoEdited);
    menus_ = std::make_unique<WindowMenus>(*this, *memo_, std::move(onScaleCommand),
                                           std::move(onSettings));

    move(kWindowBounds.left, kWindowBounds.top);
    resize(kWindowBounds.width, kWindowBounds.height);
}

// The menus go before the label and the memo do.
MainWindow::~MainWindow() {
    menus_.reset();
}

void MainWindow::offerScaleCommands(bool tare, bool zero) {
    menus_->offer(tare, zero);
}

QMenu* MainWindow::memoContextMenu(const QPoint& position) {
    return menus_->memoMenu(position);
}

// The window and its label (which passes the event up) show the window's menu.
void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    menus_->popUpWindowMenu(event->globalPos());
    event->accept();
}

void MainWindow::showAtStart(ShowMode mode) {
    switch (mode) {
        case ShowMode::Maximized:
            showMaximized();
            break;
        case ShowMode::Minimized:
            setAttribute(Qt::WA_ShowWithoutActivating);
            showMinimized();
            break;
        case ShowMode::Normal:
            show();
            break;
    }
    fitOuterSize();
}

int MainWindow::outerHeight() const {
    // A window that starts minimised has the stored size until it is first restored.
    return !outerSizeFitted_ && isMinimized() ? kWindowBounds.height : frameGeometry().height();
}

bool MainWindow::showMessage(const std::string& text) {
    return application_.messageDlg(text);
}

void MainWindow::showLabel(const std::vector<LabelLine>& lines) {
    label_->setLines(lines);
}

void MainWindow::showMemoText(const std::string& bytes) {
    QString text = shownText(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (memoShows(text)) {
        return;
    }
    showingMemo_ = true;
    memo_->setPlainText(text);
    showingMemo_ = false;
    memoShown_ = text;
}

// Whether the memo is as setting `text` would leave it: that text set last and not edited
// since (setting clears the undo history, every edit adds to it), the caret at the start
// with nothing selected, scrolled to the top left.
bool MainWindow::memoShows(const QString& text) const {
    const QTextDocument& document = *memo_->document();
    const QTextCursor caret = memo_->textCursor();
    return text == memoShown_ && !document.isUndoAvailable() && !document.isRedoAvailable() &&
           caret.position() == 0 && !caret.hasSelection() &&
           memo_->verticalScrollBar()->value() == 0 && memo_->horizontalScrollBar()->value() == 0;
}

void MainWindow::memoEdited() {
    if (!showingMemo_ && memoModel_ != nullptr) {
        memoModel_->userEdited(toMemoBytes(memo_->toPlainText()));
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (onClose_) {
        onClose_();
    }
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fitOuterSize();
}

// After a change of state the window manager may redraw its frame without any event that
// tells the window: look at the frame once more when it has had time to settle.
void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        constexpr int kFrameSettleMs = 300;
        QTimer::singleShot(kFrameSettleMs, this, [this] { fitOuterSize(); });
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitOuterSize();
}

// The stored size is the outer one. Once the window manager has framed the window, the
// inner size shrinks by the frame so that the frame's outer edge measures 327 by 126. A
// window that starts maximised or minimised is fitted when it is first restored: resizing or
// moving it before would undo its start state. Leaving the maximised state, the frame first
// reported can still be the maximised one (openbox drops the side borders there): when a
// later look shows another frame around the size that was set, nobody has resized the
// window since, and it is fitted again.
void MainWindow::fitOuterSize() {
    if (!isVisible() ||
        (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) != 0) {
        return;
    }
    const QSize margins = frameGeometry().size() - size();
    if (margins.width() <= 0 && margins.height() <= 0) {
        return;
    }
    if (outerSizeFitted_ && (margins == fittedMargins_ || size() != fittedSize_)) {
        return;
    }
    outerSizeFitted_ = true;
    fittedMargins_ = margins;
    fittedSize_ =
        QSize(kWindowBounds.width - margins.width(), kWindowBounds.height - margins.height());
    resize(fittedSize_);
    move(kWindowBounds.left, kWindowBounds.top);
}

}  // namespace tolvek
