/*
 * Ties a raise channel to Qt's event loop, so that a request arriving on its descriptor runs the
 * stored callback, and brings a window to the front.
 */
#include "ui/qt/running_copy.h"

#include <QWidget>
#include <utility>

#include "base/failure.h"

namespace tolvek {

RaiseServer::RaiseServer(const std::string& name, std::function<void()> raise)
    : raise_(std::move(raise)) {
    try {
        channel_.emplace(name);
    } catch (const Failure& failure) {
        error_ = failure.message();
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(static_cast<qintptr>(channel_->watchFd()),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { channel_->serveReady(raise_); });
}

void bringToFront(QWidget& window) {
    // Only these two state bits change, so a maximised window comes back maximised.
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace tolvek
