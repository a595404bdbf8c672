/*
 * Opens the listening socket and runs an HttpServer with its publication board on a thread of its
 * own. Resolving and binding happen in the constructor on the caller's thread, so a failure
 * reaches the caller as ServeFailure before that thread exists. Afterwards wakes and the final
 * stop cross to the I/O thread by asio::post, while the port and the counts are read directly,
 * being fixed before the thread starts or atomic.
 */
#include "serve/weight_service.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <future>
#include <thread>
#include <utility>

#include "serve/connection_budget.h"
#include "serve/connection_system.h"
#include "serve/http_server.h"
#include "serve/listen_socket.h"
#include "weight/publication_board.h"

namespace tolvek {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

std::string shownAddress(const std::string& host, int port) {
    // Only an IPv6 literal contains a colon, and it needs brackets to set it apart from the port:
    // "::1" with 8080 gives "[::1]:8080".
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

[[noreturn]] void fail(const ServiceSettings& settings, const char* call,
                       const boost::system::error_code& error) {
    throw ServeFailure("Cannot serve HTTP on " + shownAddress(settings.host, settings.port) + " (" +
                           call + ": " + error.message() + ")",
                       call);
}

// Resolves the host and listens on the first of its addresses that takes the port.
tcp::acceptor listen(asio::io_context& io, const ServiceSettings& settings) {
    boost::system::error_code error;
    tcp::resolver resolver(io);
    const auto endpoints = resolver.resolve(settings.host, std::to_string(settings.port),
                                            tcp::resolver::numeric_service, error);
    if (error) {
        fail(settings, "resolve", error);
    }
    // Follows the step being tried, so that the failure names it. When several addresses fail, the
    // last one's step and error are reported.
    const char* call = "bind";
    for (const auto& entry : endpoints) {
        tcp::acceptor acceptor(io);
        call = "socket";
        // Each of these calls returns its error, which tests true on failure. The failed acceptor
        // closes as it leaves the loop body, before the next address is tried.
        if (acceptor.open(entry.endpoint().protocol(), error)) {
            continue;
        }
        // Its place is fixed: the option needs an open socket and has to be set before bind.
        prepareListenSocket(acceptor);
        call = "bind";
        if (acceptor.bind(entry.endpoint(), error)) {
            continue;
        }
        call = "listen";
        if (acceptor.listen(asio::socket_base::max_listen_connections, error)) {
            continue;
        }
        return acceptor;
    }
    // Every failed address leaves an error behind, so none here means that the resolver gave no
    // addresses.
    if (!error) {
        error = asio::error::host_not_found;
        call = "resolve";
    }
    fail(settings, call, error);
}

// The limits, with no more connections than the process's descriptors leave room for.
HttpLimits withinDescriptors(HttpLimits limits) {
    limits.connections = connectionBudget(limits.connections, descriptorLimit());
    return limits;
}

// Whether the service listens on this computer's loopback only: then it answers only to the
// loopback names (see CorsPolicy).
bool loopbackHost(const std::string& host) {
    boost::system::error_code error;
    const asio::ip::address address = asio::ip::make_address(host, error);
    return error ? host == "localhost" : address.is_loopback();
}

}  // namespace

// Members are built in the order declared and destroyed in reverse, so io and board must stay
// above the server, which refers to both.
struct WeightService::Running {
    // The order in which the server's arguments are evaluated is not fixed, so none may read a
    // field that another moves from.
    explicit Running(ServiceSettings settings)
        : board(),
          server(io, listen(io, settings), withinDescriptors(settings.limits),
                 CorsPolicy(std::move(settings.allowedOrigins), loopbackHost(settings.host)), board,
                 std::move(settings.version), settings.commands, settings.states),
          host(settings.host) {}

    // The io_context goes last: the server's sockets and timers belong to it.
    asio::io_context io;
    PublicationBoard board;
    HttpServer server;
    std::string host;
    std::thread thread;
};

WeightService::WeightService(ServiceSettings settings)
    : running_(std::make_unique<Running>(std::move(settings))) {
    Running& running = *running_;
    // The wake may come on a publisher's thread, so it only posts; the server's tables are left to
    // the I/O thread.
    running.board.setWake([&running] {
        asio::post(running.io, [&running] { running.server.publicationsWaiting(); });
    });
    // Called on this thread, but before the I/O thread exists, so nothing runs beside it.
    running.server.start();
    running.thread = std::thread([&running] {
        // Keeps run from returning when no handler is pending; it ends through the io.stop posted
        // by the destructor.
        const auto work = asio::make_work_guard(running.io);
        running.io.run();
    });
}

WeightService::~WeightService() {
    Running& running = *running_;
    // Posted because stop changes tables that belong to the I/O thread. io.stop follows it and
    // makes run return despite the work guard.
    asio::post(running.io, [&running] {
        running.server.stop();
        running.io.stop();
    });
    // Waits until the I/O thread has left Running, whose members are destroyed next. A std::thread
    // destroyed without a join would terminate the program.
    running.thread.join();
}

// The reference is valid only as long as this service lives.
PublicationListener& WeightService::listener() {
    return running_->board;
}

std::uint16_t WeightService::port() const {
    // The acceptor's endpoint never changes once listening; read through the server.
    return running_->server.localPort();
}

std::string WeightService::pageAddress() const {
    // Takes the port actually listened on, so a configured port 0 shows as the number the system
    // chose.
    return "http://" + shownAddress(running_->host, port()) + "/";
}

std::size_t WeightService::openConnections() const {
    return running_->server.connections();
}

std::size_t WeightService::openStreams() const {
    return running_->server.streams();
}

std::unique_ptr<WeightService> weightServiceFor(const ServeOptions& options,
                                                ScaleCommandRequests* commands,
                                                const PublisherStates* states) {
    // A disabled service is a null pointer, not an error, so the caller must check for it.
    if (!options.enabled) {
        return nullptr;
    }
    // The fields not set below, such as limits and version, keep the defaults of ServiceSettings.
    ServiceSettings settings;
    settings.commands = commands;
    settings.states = states;
    settings.host = options.host;
    settings.port = options.port;
    settings.allowedOrigins = options.allowedOrigins;
    return std::make_unique<WeightService>(std::move(settings));
}

std::unique_ptr<PublicationService> startWeightService(const PublisherContext& context) {
    // The service keeps the address of context.states, which must therefore outlive it.
    return weightServiceFor(context.options.serve, context.commands, &context.states);
}

}  // namespace tolvek
