#include "platform/win32/tcp_device_win32.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <string>

#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/unique_socket_win32.h"
#include "platform/win32/winsock_api_win32.h"
#include "platform/win32/winsock_session_win32.h"
#include "scale/network_address.h"

namespace tolvek {

namespace {

using Clock = std::chrono::steady_clock;

// How long open may wait for the connection, over all the host's addresses together.
constexpr std::chrono::milliseconds connectWait{1000};

// The errors after which the connection cannot carry another byte.
bool connectionDropped(int error) {
    switch (error) {
        case WSAECONNRESET:
        case WSAECONNABORTED:
        case WSAENETRESET:
        case WSAENOTCONN:
        case WSAESHUTDOWN:
        case WSAETIMEDOUT:
        case WSAEHOSTUNREACH:
        case WSAENETUNREACH:
        case WSAENETDOWN:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void raise(TComExceptions kind, int error, const char* call) {
    if (connectionDropped(error)) {
        throw EComPortDeviceGone(kind, error, call);
    }
    throw EComPort(kind, error, call);
}

[[noreturn]] void failOpen(int error, const char* call) {
    throw EComPort(CE_OpenFailed, error, call);
}

int asLength(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList() {
        if (first != nullptr) {
            ::freeaddrinfo(first);
        }
    }
};

void setOption(SOCKET socket, int level, int option) {
    const BOOL on = TRUE;
    if (::setsockopt(socket, level, option, reinterpret_cast<const char*>(&on), sizeof(on)) != 0) {
        failOpen(::WSAGetLastError(), "setsockopt");
    }
}

// A connected socket for `address`, or the error and call that refused it. Waits no later
// than `deadline`.
struct Attempt {
    UniqueSocket socket;
    int error = 0;
    const char* call = nullptr;
};

Attempt connectTo(const addrinfo& address, Clock::time_point deadline) {
    Attempt attempt;
    const auto refused = [&](const char* call) {
        attempt.error = ::WSAGetLastError();
        attempt.call = call;
        return std::move(attempt);
    };
    attempt.socket =
        UniqueSocket(::socket(address.ai_family, address.ai_socktype, address.ai_protocol));
    if (!attempt.socket.valid()) {
        return refused("socket");
    }
    u_long nonBlocking = 1;
    if (::ioctlsocket(attempt.socket.get(), FIONBIO, &nonBlocking) != 0) {
        return refused("ioctlsocket");
    }
    if (::connect(attempt.socket.get(), address.ai_addr, static_cast<int>(address.ai_addrlen)) ==
        0) {
        return attempt;
    }
    if (::WSAGetLastError() != WSAEWOULDBLOCK) {
        return refused("connect");
    }
    // Windows reports a failed connect among the exceptions, success as writable.
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(attempt.socket.get(), &writable);
    FD_SET(attempt.socket.get(), &failed);
    const auto left = std::max<long long>(
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count(), 0);
    timeval wait{static_cast<long>(left / 1000), static_cast<long>(left % 1000 * 1000)};
    const int ready = ::select(0, nullptr, &writable, &failed, &wait);
    if (ready == SOCKET_ERROR) {
        return refused("select");
    }
    if (ready == 0) {
        attempt.error = WSAETIMEDOUT;
        attempt.call = "connect";
        return attempt;
    }
    int outcome = 0;
    int size = sizeof(outcome);
    if (::getsockopt(attempt.socket.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&outcome),
                     &size) != 0) {
        return refused("getsockopt");
    }
    if (outcome != 0) {
        attempt.error = outcome;
        attempt.call = "connect";
    }
    return attempt;
}

class Win32TcpDevice final : public SerialDevice {
  public:
    Win32TcpDevice(UniqueSocket socket, UniqueHandle arrived)
        : socket_(std::move(socket)), arrived_(std::move(arrived)) {}

    void setQueueSizes(std::int32_t inputSize, std::int32_t outputSize) override {
        if (inputSize <= 0 || outputSize <= 0) {
            // No system call sizes a socket's queues: the failure names the refused request.
            throw EComPort(CE_SetupComFailed, ERROR_INVALID_PARAMETER, "setQueueSizes");
        }
    }
    void applyLine(const LineSettings&) override {}
    void applyTimeouts(const CommTimeouts&) override {}
    void readModemStatus() override {}

    std::size_t readAvailable(std::span<char> into) override {
        if (into.empty()) {
            return 0;  // a recv of nothing would read as the peer's end
        }
        const int count = ::recv(socket_.get(), into.data(), asLength(into.size()), 0);
        if (count > 0) {
            return static_cast<std::size_t>(count);
        }
        if (count == 0) {
            throw EComPortDeviceGone(CE_ReadFailed, WSAECONNRESET, "recv");
        }
        const int error = ::WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            return 0;
        }
        raise(CE_ReadFailed, error, "recv");
    }

    void discardInput() override { dropArrived(CE_ReadFailed); }
    void purge() override { dropArrived(CE_PurgeFailed); }

    std::size_t writeAvailable(std::span<const char> bytes) override {
        if (bytes.empty()) {
            return 0;
        }
        const int count = ::send(socket_.get(), bytes.data(), asLength(bytes.size()), 0);
        if (count != SOCKET_ERROR) {
            return static_cast<std::size_t>(count);
        }
        const int error = ::WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            return 0;  // the send buffer is full: the rest waits for a later write
        }
        raise(CE_WriteFailed, error, "send");
    }

    // Resets the event, then sets it again at once when bytes or the peer's end already wait:
    // the system sets it for an arrival only after a recv, and the peek is one.
    void watchArrival() override {
        WSANETWORKEVENTS events{};
        if (::WSAEnumNetworkEvents(socket_.get(), arrived_.get(), &events) != 0) {
            raise(CE_ReadFailed, ::WSAGetLastError(), "WSAEnumNetworkEvents");
        }
        char next = 0;
        const bool waiting = ::recv(socket_.get(), &next, 1, MSG_PEEK) != SOCKET_ERROR ||
                             ::WSAGetLastError() != WSAEWOULDBLOCK;
        if (waiting && !::WSASetEvent(arrived_.get())) {
            raise(CE_ReadFailed, ::WSAGetLastError(), "WSASetEvent");
        }
    }

    std::intptr_t arrivalHandle() const override {
        return reinterpret_cast<std::intptr_t>(arrived_.get());
    }

  private:
    // Receives and drops what had arrived when called, no more, so that a peer that keeps
    // sending cannot hold the caller. A peer's end is left for the next read to find.
    void dropArrived(TComExceptions kind) {
        u_long waiting = 0;
        if (::ioctlsocket(socket_.get(), FIONREAD, &waiting) != 0) {
            raise(kind, ::WSAGetLastError(), "ioctlsocket");
        }
        std::array<char, 4096> sink{};
        std::size_t left = waiting;
        while (left > 0) {
            const int count =
                ::recv(socket_.get(), sink.data(), asLength(std::min(left, sink.size())), 0);
            if (count == 0) {
                return;
            }
            if (count == SOCKET_ERROR) {
                const int error = ::WSAGetLastError();
                if (error == WSAEWOULDBLOCK) {
                    return;
                }
                raise(kind, error, "recv");
            }
            left -= std::min(left, static_cast<std::size_t>(count));
        }
    }

    WinsockSession session_;  // first in, last out: the socket closes while Winsock runs
    UniqueSocket socket_;
    UniqueHandle arrived_;  // manual-reset, set by the system on FD_READ and FD_CLOSE
};

}  // namespace

std::unique_ptr<SerialDevice> openTcpDevice(std::string_view device) {
    const auto address = parseNetworkAddress(device);
    if (!address) {
        // No device to open: refused as the open of an absent device is, though none ran.
        throw EComPort(CE_OpenFailed, ERROR_FILE_NOT_FOUND);
    }
    const WinsockSession session;  // for the connect; the device holds its own
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    AddressList found;
    const int resolved = ::getaddrinfo(address->host.c_str(), std::to_string(address->port).c_str(),
                                       &hints, &found.first);
    if (resolved != 0) {
        failOpen(resolved, "getaddrinfo");
    }
    const Clock::time_point deadline = Clock::now() + connectWait;
    Attempt attempt{UniqueSocket(), WSAHOST_NOT_FOUND, "getaddrinfo"};  // when no address came
    for (const addrinfo* each = found.first; each != nullptr; each = each->ai_next) {
        attempt = connectTo(*each, deadline);
        if (attempt.call == nullptr) {
            break;
        }
    }
    if (attempt.call != nullptr) {
        failOpen(attempt.error, attempt.call);  // the last address's refusal
    }
    const SOCKET socket = attempt.socket.get();
    setOption(socket, IPPROTO_TCP, TCP_NODELAY);
    setOption(socket, SOL_SOCKET, SO_KEEPALIVE);
    UniqueHandle arrived(::WSACreateEvent());
    if (!arrived.valid()) {
        failOpen(::WSAGetLastError(), "WSACreateEvent");
    }
    if (::WSAEventSelect(socket, arrived.get(), FD_READ | FD_CLOSE) != 0) {
        failOpen(::WSAGetLastError(), "WSAEventSelect");
    }
    return std::make_unique<Win32TcpDevice>(std::move(attempt.socket), std::move(arrived));
}

}  // namespace tolvek
