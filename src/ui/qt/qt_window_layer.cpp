#include "ui/qt/qt_window_layer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <utility>

#include "app/error_text.h"
#include "platform/linux/raise_channel_linux.h"
#include "platform/posix/folder_claim_posix.h"
#include "program_entry.h"
#include "ui/qt/main_window.h"
#include "ui/qt/port_notifier.h"
#include "ui/qt/qt_options.h"
#include "ui/qt/running_copy.h"
#include "ui/qt/settings_dialog.h"
#include "ui/qt/shown_text.h"
#include "ui/qt/tick_pump.h"

namespace tolvek {
namespace {

std::optional<std::string> menuStartFolder() {
    const char* menuStart = std::getenv("TOLVEK1S_MENU_START");
    if (menuStart == nullptr || std::string(menuStart) != "1") {
        return std::nullopt;
    }
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {  // a relative one is ignored
        return std::string(dataHome) + "/tolvek1s";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return std::nullopt;
    }
    return std::string(home) + "/.local/share/tolvek1s";
}

class ServedCopy final : public Hold {
  public:
    ServedCopy(const std::string& name, std::function<void()> raise)
        : server_(name, std::move(raise)) {}
    RaiseServer& server() { return server_; }

  private:
    RaiseServer server_;
};

}  // namespace

QtWindowLayer::QtWindowLayer() = default;
QtWindowLayer::~QtWindowLayer() = default;

ProgramDefaults QtWindowLayer::defaults() const {
    ProgramDefaults defaults = kLinuxProgram;
    if (const std::optional<std::string> menuFolder = menuStartFolder()) {
        defaults.dir = *menuFolder;
        defaults.dirDescription = *menuFolder;
        defaults.makeDir = true;
    }
    defaults.framework = qtOptions();
    return defaults;
}

void QtWindowLayer::start(const std::string& programName,
                          const std::vector<std::string>& frameworkArgs) {
    // Qt gets the program name and its own options only.
    qtArgs_ = {programName};
    qtArgs_.insert(qtArgs_.end(), frameworkArgs.begin(), frameworkArgs.end());
    qtArgv_.clear();
    for (std::string& arg : qtArgs_) {
        qtArgv_.push_back(arg.data());
    }
    qtArgv_.push_back(nullptr);
    qtArgc_ = static_cast<int>(qtArgs_.size());
    // The window keeps its pixel size on every screen; only the font follows the resolution.
    // A scaling the user asks for explicitly still applies.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING") &&
        !qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    application_ = std::make_unique<QApplication>(qtArgc_, qtArgv_.data());
    // The installed menu entry and icon (tolvek1s.desktop, the theme's "tolvek1s").
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvek1s"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tolvek1s")));
}

std::unique_ptr<TimerDriver> QtWindowLayer::makeTicks(std::function<void()> onTick) {
    return std::make_unique<TickPump>(std::move(onTick));
}

std::unique_ptr<ArrivalWatch> QtWindowLayer::makeWatch(std::function<void()> onSignalled) {
    return std::make_unique<PortNotifier>(std::move(onSignalled));
}

std::unique_ptr<ProgramWindow> QtWindowLayer::makeWindow(TApplication& application,
                                                         WindowRequests requests) {
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    auto window = std::make_unique<MainWindow>(application, std::move(requests.end),
                                               std::move(requests.scaleCommand),
                                               std::move(requests.settings));
    window_ = window.get();
    return window;
}

std::unique_ptr<Hold> QtWindowLayer::serveRunningCopy(std::uint64_t key,
                                                      std::function<bool()> running,
                                                      std::ostream& err) {
    auto served = std::make_unique<ServedCopy>(localServerName(key), [this, running] {
        if (running() && window_ != nullptr) {
            bringToFront(*window_);
        }
    });
    if (!served->server().listening()) {
        err << "tolvek1s: " << served->server().error() << '\n';
    }
    return served;
}

// Another copy runs for the folder: it is asked to come to the front through the OS layer's
// channel, with no framework started.
bool QtWindowLayer::raiseRunningCopy(const std::string& /*programName*/, std::uint64_t key) {
    return askToRaise(localServerName(key));
}

void QtWindowLayer::runLoop(const std::function<bool()>& ended) {
    if (!ended()) {
        QCoreApplication::exec();
    }
}

void QtWindowLayer::quitLoop() {
    QCoreApplication::exit(0);
}

// The standard streams always lead somewhere here (at worst to /dev/null).
void QtWindowLayer::showNotice(const std::string& text, NoticeKind /*kind*/) {
    std::cerr << text << std::flush;
}

void QtWindowLayer::showStartupFailure(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationErrorCaption),
                    shownText(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // Window titles carry the display name unless they equal it: this box is titled alone.
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationErrorCaption));
    if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
        QGuiApplication::platformName() != QLatin1String("minimal")) {
        box.exec();
    }
}

bool QtWindowLayer::runSettingsDialog(SettingsSession& session) {
    // The program ends itself: closing its last window must not end the event loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    SettingsDialog dialog(session);
    // Once the main window has set the display name, a window title that does not end with it
    // gets it appended: the dialog's platform window is made, and titled, under its own title.
    if (window_ != nullptr) {
        const QString displayName = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(dialog.windowTitle());
        dialog.winId();
        QGuiApplication::setApplicationDisplayName(displayName);
    }
    boxes_.runDialog(dialog);
    if (dialog.isVisible()) {
        dialog.reject();
    }
    return dialog.result() == QDialog::Accepted;
}

std::unique_ptr<WindowLayer> makeWindowLayer() {
    return std::make_unique<QtWindowLayer>();
}

}  // namespace tolvek
