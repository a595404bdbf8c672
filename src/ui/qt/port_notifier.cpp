/*
 * Alternates between waiting for the descriptor and resting after an arrival. An activation
 * disables the notifier and runs the handler, then a rest begins; at its end a poll result goes to
 * quietRests_, which picks handling, another rest or re-enabling the notifier. Closing or
 * reopening the port at any point abandons that cycle.
 */
#include "ui/qt/port_notifier.h"

#include <poll.h>

#include <utility>

namespace tolvek {

PortNotifier::PortNotifier(std::function<void()> onArrival) : onArrival_(std::move(onArrival)) {
    rest_.setSingleShot(true);
    rest_.setTimerType(Qt::PreciseTimer);
    rest_.setInterval(kArrivalRest);
    QObject::connect(&rest_, &QTimer::timeout, &owner_, [this] { restOver(); });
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
    quietRests_.reset();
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
    // Disabled before the handler runs: bytes still unread would otherwise activate it again from
    // any event loop the handler enters.
    notifier_->setEnabled(false);
    handleArrival();
}

void PortNotifier::restOver() {
    if (notifier_ == nullptr) {
        return;
    }
    // Bytes, or the line's end, waiting on the descriptor: handled now, without a wait.
    pollfd waiting{static_cast<int>(notifier_->socket()), POLLIN, 0};
    // A failed poll returns -1 and so counts as quiet, like 0.
    switch (quietRests_.restEnded(::poll(&waiting, 1, 0) > 0)) {
        case AfterRest::Handle:
            handleArrival();
            break;
        case AfterRest::RestAgain:
            rest_.start();
            break;
        case AfterRest::Wait:
            notifier_->setEnabled(true);
            break;
    }
}

void PortNotifier::handleArrival() {
    // For example, a handler that reopens the port takes the count from 1 to 3, by unwatch() and
    // then watch(), so no rest starts over the new, enabled notifier.
    const std::uint64_t watching = watches_;
    onArrival_();
    if (watches_ == watching) {  // the handler neither closed nor reopened the port
        rest_.start();
    }
}

}  // namespace tolvek
