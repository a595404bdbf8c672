#pragma once
// The HTTP service's server on its I/O thread: accepts connections up to the limit, routes
// their requests, and fans each publication out to the open event streams.
//
// At the limit it accepts only while some connection still waits for its request's header: the
// new one then takes the place of the oldest such. When none waits, it accepts nothing until a
// connection closes, and new clients wait in the listen backlog: the service never holds more
// than its limit of sockets, so the program's own files always find a descriptor. Once a second
// it asks each connection whether its sending still makes progress (HttpConnection::checkSending).
//
// Everything here runs on the one thread that runs the io_context, so nothing in it locks;
// only the counts are read from elsewhere. The publication board wakes it through a post;
// each wake sends one event per publication made since the last (oldest first), or one port
// event when only the port changed; a comment line goes to every stream each keep-alive
// interval.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "scale/scale_commands.h"
#include "serve/cors_policy.h"
#include "serve/http_limits.h"
#include "serve/http_reply.h"
#include "serve/http_routes.h"
#include "weight/publication_board.h"
#include "weight/publisher_states.h"

namespace tolvek {

class HttpConnection;

class HttpServer {
  public:
    // `commands` (null for none) takes POST /tare and /zero, called on the I/O thread;
    // `states` (null for none) adds the other publishers' fields to every document.
    HttpServer(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor acceptor,
               HttpLimits limits, CorsPolicy cors, PublicationBoard& board, std::string version,
               ScaleCommandRequests* commands, const PublisherStates* states = nullptr);

    // Starts accepting and the keep-alive timer; runs on the I/O thread.
    void start();
    // Stops accepting and closes every connection; runs on the I/O thread.
    void stop();
    // The board has something new; runs on the I/O thread.
    void publicationsWaiting();

    // The port it listens on; set before start, so any thread may read it.
    std::uint16_t localPort() const { return localPort_; }
    std::size_t connections() const { return connectionCount_.load(); }
    std::size_t streams() const { return streamCount_.load(); }

    // For the connections.
    const HttpLimits& limits() const { return limits_; }
    HttpReply route(const HttpRequestView& request) const;
    // What an event stream starts with: the reconnection time and the current state.
    std::string streamOpening() const;
    void streamOpened(const std::shared_ptr<HttpConnection>& connection);
    void closed(HttpConnection* connection);
    // A connection starts waiting for a request's header; the ticket orders it among those
    // waiting.
    std::uint64_t awaitingRequest(HttpConnection* connection);
    // The header the ticket was given for has come whole (or failed), or its connection closed.
    void headerEnded(std::uint64_t ticket);

  private:
    // Accepts when a slot is free or can be freed; stops accepting otherwise.
    void updateAccepting();
    void accept();
    void admit(boost::asio::ip::tcp::socket socket);
    // The connection waiting longest for its request's header, or null. A header that has been
    // read whole but whose handler has not yet run (and so still holds its ticket) is skipped.
    HttpConnection* oldestAwaitingHeader() const;
    void watchSending();
    void keepAlive();
    void broadcast(const std::string& text);
    std::string currentEvent() const;
    std::string documentJson(const std::optional<PublicationRecord>& publication,
                             const PortRecord& port,
                             std::chrono::system_clock::time_point now) const;

    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer acceptRetry_;
    boost::asio::steady_timer keepAliveTimer_;
    boost::asio::steady_timer sendingTimer_;
    HttpLimits limits_;
    CorsPolicy cors_;
    PublicationBoard& board_;
    std::string version_;
    ScaleCommandRequests* commands_;
    const PublisherStates* states_;
    std::unordered_map<HttpConnection*, std::shared_ptr<HttpConnection>> connections_;
    std::unordered_set<HttpConnection*> streams_;
    // The connections waiting for a request's header, by ticket: the lowest has waited longest.
    std::map<std::uint64_t, HttpConnection*> awaiting_;
    std::uint64_t lastTicket_ = 0;
    std::atomic<std::size_t> connectionCount_{0};
    std::atomic<std::size_t> streamCount_{0};
    // What the streams have been sent: the last publication and port state.
    std::optional<PublicationRecord> sent_;
    PortRecord sentPort_;
    std::uint16_t localPort_ = 0;
    bool stopped_ = false;
    bool accepting_ = false;  // an accept (or its retry) is under way
};

}  // namespace tolvek
