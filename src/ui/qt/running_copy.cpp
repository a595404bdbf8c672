#include "ui/qt/running_copy.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QWidget>
#include <chrono>
#include <thread>
#include <utility>

namespace tolvek {
namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "raised\n";
constexpr std::chrono::milliseconds kAskFor{3000};
constexpr std::chrono::milliseconds kRetryAfter{50};

}  // namespace

RaiseServer::RaiseServer(const QString& name, std::function<void()> raise)
    : raise_(std::move(raise)), server_(std::make_unique<QLocalServer>()) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        error_ =
            QStringLiteral("QLocalServer::listen(%1) failed: %2").arg(name, server_->errorString());
        return;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] { answer(); });
}

// A request is one line; the answer goes once the window has been raised, and the connection
// closes after it. A connection that says anything else is closed unanswered.
void RaiseServer::answer() {
    while (QLocalSocket* const socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                return;
            }
            if (socket->readLine() == kRequest && raise_) {
                raise_();
                socket->write(kAnswer);
            }
            socket->disconnectFromServer();
        });
    }
}

bool askToRaise(const QString& name) {
    const QDeadlineTimer deadline(kAskFor);
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(name);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
        const QLocalSocket::LocalSocketError error = socket.error();
        if ((error != QLocalSocket::ServerNotFoundError &&
             error != QLocalSocket::ConnectionRefusedError) ||
            deadline.hasExpired()) {
            return false;
        }
        socket.abort();
        std::this_thread::sleep_for(kRetryAfter);
    }
    socket.write(kRequest);
    QByteArray answer;
    while (!answer.endsWith('\n') && !deadline.hasExpired() &&
           socket.state() == QLocalSocket::ConnectedState) {
        if (socket.bytesToWrite() > 0) {
            socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
        } else if (socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            answer += socket.readAll();
        }
    }
    answer += socket.readAll();
    return answer == kAnswer;
}

void bringToFront(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace tolvek
