#pragma once
// The copy that runs for a folder, reached through a local socket private to the user (see
// app/one_copy.h for why there is only one).
//
// RaiseServer:  while it lives, serves the socket `name`: each request runs `raise` and is
//               answered once it has run. A name left behind by a killed copy is removed first:
//               only the copy that holds the folder's claim serves, so no live copy uses it.
//               When the socket cannot be served, listening() is false and error() says why
//               (the call that failed and Qt's text); the copy runs all the same.
// askToRaise:   asks the copy serving `name` to come to the front and waits for its answer, a
//               few seconds at most; true once it has answered. While nobody serves the name
//               it tries again (a copy that has just claimed its folder is still starting);
//               a socket this user may not reach ends the attempt at once. Needs a
//               QCoreApplication.
// bringToFront: un-minimises, shows, raises and activates a window.

#include <QLocalServer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace tolvek {

class RaiseServer {
  public:
    RaiseServer(const QString& name, std::function<void()> raise);
    RaiseServer(const RaiseServer&) = delete;
    RaiseServer& operator=(const RaiseServer&) = delete;

    bool listening() const { return server_->isListening(); }
    const QString& error() const { return error_; }

  private:
    void answer();

    std::function<void()> raise_;
    std::unique_ptr<QLocalServer> server_;
    QString error_;
};

bool askToRaise(const QString& name);

void bringToFront(QWidget& window);

}  // namespace tolvek
