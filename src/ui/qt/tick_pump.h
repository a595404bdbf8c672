#pragma once
// Delivers Timer1's ticks. The QTimer's timeout only marks a tick pending and posts its
// delivery, so the timer's own handler is never on the stack while a cycle runs: a tick that
// comes while a box waits is delivered by the box's event loop and runs a whole nested cycle.
// At most one tick is pending at any time.

#include <QObject>
#include <QTimer>
#include <functional>

#include "app/timer.h"

namespace tolvek {

class TickPump : public QObject, public TimerDriver {
    Q_OBJECT
  public:
    explicit TickPump(std::function<void()> onTick);

    void startTicks(int intervalMs) override;
    void stopTicks() override;

    bool running() const { return timer_.isActive(); }
    bool pending() const { return pending_; }
    int interval() const { return timer_.interval(); }

  private:
    void timedOut();
    void deliver();

    QTimer timer_;
    bool pending_ = false;
    std::function<void()> onTick_;
};

}  // namespace tolvek
