#include "ui/qt/port_notifier.h"

#include <utility>

namespace tolvek {

PortNotifier::PortNotifier(std::function<void()> onArrival) : onArrival_(std::move(onArrival)) {}

PortNotifier::~PortNotifier() {
    unwatch();
}

void PortNotifier::watch(std::intptr_t handle) {
    unwatch();
    notifier_ = new QSocketNotifier(static_cast<qintptr>(handle), QSocketNotifier::Read, &owner_);
    QObject::connect(notifier_, &QSocketNotifier::activated, &owner_, [this] { onArrival_(); });
}

void PortNotifier::unwatch() {
    if (notifier_ == nullptr) {
        return;
    }
    notifier_->setEnabled(false);
    notifier_->disconnect();
    notifier_->deleteLater();
    notifier_ = nullptr;
}

}  // namespace tolvek
