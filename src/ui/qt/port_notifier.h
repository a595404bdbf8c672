#pragma once
// Live mode on Qt: a QSocketNotifier on the open port's descriptor calls `onArrival` when the
// descriptor turns readable (bytes arrived, or the line hung up). The notifier is made when a
// device opens and goes when it closes, so the event loop never watches a closed descriptor.
// It may go from within its own signal (a read that found the device gone): it is disabled at
// once and deleted once control is back in the event loop.
//
// The notifier is disabled while an arrival is handled and while the watch rests after it (a
// precise single-shot timer; scale/arrival_watch.h says how the rests go), so a streaming
// line costs a bounded number of wake-ups.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "scale/arrival_watch.h"

namespace tolvek {

class PortNotifier : public ArrivalWatch {
  public:
    explicit PortNotifier(std::function<void()> onArrival);
    ~PortNotifier() override;
    PortNotifier(const PortNotifier&) = delete;
    PortNotifier& operator=(const PortNotifier&) = delete;

    void watch(std::intptr_t handle) override;
    void unwatch() override;

    // The descriptor watched now, -1 for none.
    int watched() const {
        return notifier_ != nullptr ? static_cast<int>(notifier_->socket()) : -1;
    }

  private:
    void arrived();
    void restOver();
    void handleArrival();

    std::function<void()> onArrival_;
    QObject owner_;  // parent of the notifiers, so that one left for deletion goes with it
    QSocketNotifier* notifier_ = nullptr;
    QTimer rest_;
    QuietRests quietRests_;
    std::uint64_t watches_ = 0;  // counts watch/unwatch: tells whether a handler changed it
};

}  // namespace tolvek
