#pragma once
// The copy that runs for a folder on Qt (see app/one_copy.h for why there is only one): it
// serves the OS layer's raise channel (platform/linux/raise_channel_linux.h), whose one
// descriptor the event loop watches.
//
// RaiseServer:  while it lives, serves the channel `name`: each request runs `raise` on the GUI
//               thread and is answered once it has run. When the channel cannot be served,
//               listening() is false and error() says why (the call that failed and the
//               system's text); the copy runs all the same.
// bringToFront: un-minimises, shows, raises and activates a window.

#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/raise_channel_linux.h"

class QWidget;

namespace tolvek {

class RaiseServer {
  public:
    RaiseServer(const std::string& name, std::function<void()> raise);
    RaiseServer(const RaiseServer&) = delete;
    RaiseServer& operator=(const RaiseServer&) = delete;

    bool listening() const { return channel_.has_value(); }
    const std::string& error() const { return error_; }

  private:
    std::function<void()> raise_;
    std::optional<RaiseListener> channel_;
    std::unique_ptr<QSocketNotifier> notifier_;  // goes before the channel it watches
    std::string error_;
};

void bringToFront(QWidget& window);

}  // namespace tolvek
