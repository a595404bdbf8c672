#pragma once
// A scale on the network for tests: a real listening socket on loopback (Boost.Asio, on both
// systems) that the TCP device under test connects to, and the accepted end that sends and
// receives as the scale would. Every wait has a deadline.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/wait_until.h"

namespace tolvek::test {

namespace asio = boost::asio;
using asio::ip::tcp;

// The accepted end of a connection.
class TcpPeer {
  public:
    explicit TcpPeer(tcp::socket socket) : socket_(std::move(socket)) {
        socket_.non_blocking(true);
    }

    void send(std::string_view bytes) {
        socket_.non_blocking(false);
        asio::write(socket_, asio::buffer(bytes.data(), bytes.size()));
        socket_.non_blocking(true);
    }

    // Receives until `count` bytes have come (or the deadline passes); returns them.
    std::string receive(std::size_t count) {
        waitUntil([&] {
            receiveWaiting();
            return received_.size() >= count;
        });
        std::string taken = received_.substr(0, count);
        received_.erase(0, taken.size());
        return taken;
    }

    // An orderly end, as a scale server that closes the connection.
    void close() { socket_.close(); }

  private:
    void receiveWaiting() {
        std::array<char, 4096> block{};
        boost::system::error_code error;
        std::size_t got = 0;
        while ((got = socket_.read_some(asio::buffer(block), error)) > 0 && !error) {
            received_.append(block.data(), got);
        }
    }

    tcp::socket socket_;
    std::string received_;
};

class TcpListener {
  public:
    // Listens on 127.0.0.1 at a port the system picks; `backlog` connections may wait to be
    // accepted (with 0, one waiting connection fills the queue and later ones go unanswered).
    explicit TcpListener(int backlog = asio::socket_base::max_listen_connections) : acceptor_(io_) {
        const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
        acceptor_.open(loopback.protocol());
        acceptor_.bind(loopback);
        acceptor_.listen(backlog);
        acceptor_.non_blocking(true);
        port_ = acceptor_.local_endpoint().port();
    }

    std::uint16_t port() const { return port_; }
    // The device name of a --port mapping that connects here.
    std::string device() const { return "tcp://127.0.0.1:" + std::to_string(port_); }

    // The next connection, waiting for it until the deadline.
    TcpPeer accept() {
        std::optional<tcp::socket> accepted;
        const bool came = waitUntil([&] {
            accepted = tryAccept();
            return accepted.has_value();
        });
        if (!came) {
            throw std::runtime_error("no connection came to the listener");
        }
        return TcpPeer(std::move(*accepted));
    }

    // Whether a connection waits to be accepted now.
    bool connectionWaiting() { return tryAccept().has_value(); }

    // Stops listening: connecting to the port is then refused.
    void close() { acceptor_.close(); }

    asio::io_context& io() { return io_; }

  private:
    std::optional<tcp::socket> tryAccept() {
        tcp::socket socket(io_);
        boost::system::error_code error;
        acceptor_.accept(socket, error);
        if (error) {
            return std::nullopt;
        }
        return socket;
    }

    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
};

// A port on loopback where nothing listens (a port just closed).
inline std::string refusingDevice() {
    TcpListener listener;
    return listener.device();
}

}  // namespace tolvek::test
