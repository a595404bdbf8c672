/*
 * Carries the scale's bytes over TCP on non-blocking sockets, so neither take nor send waits for a
 * client. TcpLine::listen resolves the host, binds the first address that works and builds the
 * object with the port really taken. After that take accepts a client when there is none and
 * drains what it has sent, and send writes to that client. Both share client_: while it is invalid
 * nobody is connected, and either method resets it when the client leaves, so that a later take
 * can accept the next.
 */
#include "scale-sim/tcp_line.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace tolvek::sim {
namespace {

[[noreturn]] void throwErrno(int error, const std::string& call) {
    throw std::system_error(error, std::generic_category(), call);
}

// Asks the socket for its port, since after a bind to port 0 only the system knows the number. The
// port field is in network byte order, hence ntohs.
unsigned boundPort(int fd, const std::string& where) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throwErrno(errno, "getsockname(" + where + ")");
    }
    const in_port_t port = address.ss_family == AF_INET6
                               ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                               : reinterpret_cast<const sockaddr_in&>(address).sin_port;
    return ntohs(port);
}

// The client has gone when it closed its end or the connection broke.
bool clientLeft(int error) {
    return error == ECONNRESET || error == EPIPE || error == ETIMEDOUT || error == EHOSTUNREACH ||
           error == ENETUNREACH;
}

}  // namespace

TcpLine TcpLine::listen(const std::string& host, unsigned port) {
    const std::string where = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
        error != 0) {
        throw std::runtime_error("getaddrinfo(" + host + "): " + ::gai_strerror(error));
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
    // Remembers the latest socket or bind failure, thrown only when no address could be used; a
    // failing setsockopt or listen throws at once.
    int lastError = EADDRNOTAVAIL;
    std::string lastCall = "bind(" + where + ")";
    for (const addrinfo* at = addresses.get(); at != nullptr; at = at->ai_next) {
        UniqueFd fd(::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                             at->ai_protocol));
        if (!fd.valid()) {
            // Saved before the text is built, as later calls may change errno.
            lastError = errno;
            lastCall = "socket(" + where + ")";
            continue;
        }
        const int on = 1;
        // Must come before bind: it lets a restarted simulator take the same port while
        // connections of the earlier run are still in TIME_WAIT.
        if (::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
            throwErrno(errno, "setsockopt(" + where + ", SO_REUSEADDR)");
        }
        if (::bind(fd.get(), at->ai_addr, at->ai_addrlen) != 0) {
            lastError = errno;
            lastCall = "bind(" + where + ")";
            continue;
        }
        // Clients that connect while another is served wait in this queue, because take accepts
        // only when client_ is invalid.
        if (::listen(fd.get(), 4) != 0) {
            throwErrno(errno, "listen(" + where + ")");
        }
        const unsigned taken = boundPort(fd.get(), where);
        return TcpLine(std::move(fd), host, taken);
    }
    throwErrno(lastError, lastCall);
}

std::string TcpLine::address() const {
    const bool ipv6 = host_.find(':') != std::string::npos;
    return "tcp://" + (ipv6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

LinkInput TcpLine::take() {
    LinkInput input;
    if (!client_.valid()) {
        client_ =
            UniqueFd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!client_.valid()) {
            // These errors mean that nobody is waiting, a signal came in between, or the client
            // gave up before it was accepted; the next call tries again.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR &&
                errno != ECONNABORTED) {
                throwErrno(errno, "accept4(" + host_ + ":" + std::to_string(port_) + ")");
            }
            return input;
        }
    }
    std::array<char, 256> block{};
    // Reads until the socket is empty, so input longer than one block is returned whole.
    while (true) {
        const ssize_t n = ::recv(client_.get(), block.data(), block.size(), 0);
        if (n > 0) {
            input.bytes.append(block.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            input.listening = true;
            return input;
        }
        if (n < 0 && !clientLeft(errno)) {
            throwErrno(errno, "recv(" + address() + ")");
        }
        // Bytes read before the end are still returned, but listening is not set. A client that
        // shuts down only its sending side also reads as 0 here and counts as gone.
        client_.reset();  // it closed its end or the connection broke: wait for the next
        return input;
    }
}

void TcpLine::send(std::string_view bytes) {
    while (client_.valid() && !bytes.empty()) {
        // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE, which clientLeft
        // recognises, instead of raising SIGPIPE, which by default ends the process.
        const ssize_t n =
            ::send(client_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return;  // the client reads no more for now: these bytes are lost
            }
            if (!clientLeft(errno)) {
                throwErrno(errno, "send(" + address() + ")");
            }
            client_.reset();
            return;
        }
        // A short write leaves the rest for the next pass: if 4 of 9 bytes were taken, 5 remain.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace tolvek::sim
