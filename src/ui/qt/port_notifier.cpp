#include "ui/qt/port_notifier.h"

#include <utility>

namespace tolvek {

PortNotifier::PortNotifier(std::function<void()> onArrival) : onArrival_(std::move(onArrival)) {
    rest_.setSingleShot(true);
    rest_.setTimerType(Qt::PreciseTimer);
    rest_.setInterval(kArrivalRest);
    QObject::connect(&rest_, &QTimer::timeout, &owner_, [this] {
        if (notifier_ != nullptr) {
            notifier_->setEnabled(true);
        }
    });
}

PortNotifier::~PortNotifier() {
    unwatch();
}

void PortNotifier::watch(std::intptr_t handle) {
    unwatch();
    ++watches_;
    notifier_ = new QSocketNotifier(static_cast<qintptr>(handle), QSocketNotifier::Read, &owner_);
    QObject::connect(notifier_, &QSocketNotifier::activated, &owner_, [this] { arrived(); });
}

void PortNotifier::unwatch() {
    rest_.stop();
    if (notifier_ == nullptr) {
        return;
    }
    ++watches_;
    notifier_->setEnabled(false);
    notifier_->disconnect();
    notifier_->deleteLater();
    notifier_ = nullptr;
}

void PortNotifier::arrived() {
    if (notifier_ == nullptr || !notifier_->isEnabled()) {
        return;  // an activation posted before the rest began
    }
    const std::uint64_t watching = watches_;
    notifier_->setEnabled(false);
    onArrival_();
    if (watches_ == watching) {  // the handler neither closed nor reopened the port
        rest_.start();
    }
}

}  // namespace tolvek
