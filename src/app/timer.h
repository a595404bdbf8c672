#pragma once
// TTimer: the tick component. Holds Interval and Enabled and the OnTimer handler; a
// TimerDriver (the window framework's timer) delivers the ticks. Destroying it stops them.

#include <functional>

namespace tolvek {

class TimerDriver {
  public:
    virtual ~TimerDriver() = default;
    virtual void startTicks(int intervalMs) = 0;
    virtual void stopTicks() = 0;
};

class TTimer {
  public:
    // Interval 1000 ms and Enabled on; ticks start as soon as a handler is attached.
    explicit TTimer(TimerDriver* driver = nullptr) : driver_(driver) {}
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    int Interval() const { return interval_; }
    void setInterval(int ms);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool value);
    void setOnTimer(std::function<void()> handler);

    // One tick: runs the handler when the timer is enabled. Failures pass through.
    void Tick() const;

  private:
    void update();

    TimerDriver* driver_;
    std::function<void()> onTimer_;
    int interval_ = 1000;
    bool enabled_ = true;
};

}  // namespace tolvek
