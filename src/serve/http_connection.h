#pragma once
// One client connection of the HTTP service, on the service's I/O thread.
//
// It reads one request at a time (Beast's parser, held to the header and body limits and to
// the request deadline), answers it and reads the next, until the client or an error ends it.
// A malformed request gets 400, an oversized header 431, an oversized body 413; then the
// connection closes, after a short drain so that the answer reaches the client. The header is
// judged before the body is read: a transfer coding other than chunked and a missing or
// repeated Host get 400, an expectation other than 100-continue 417, and 100-continue gets
// "100 Continue" before the body is read. GET /events
// turns it into an event stream: from then on it only sends, and watches for the client's close.
// Each request is routed knowing whether the peer is on the loopback (loopback_peer.h).
//
// Writing is bounded: at most HttpLimits::writeBufferBytes wait to be sent, counting what the
// system still holds for the client (connection_system.h), and the client must take something
// within writeTimeout whenever something waits for it, the system's queue included; a client
// that breaks either (one that stopped reading) is dropped. Nothing the connection does ever
// waits: a slow client costs only itself.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "serve/http_reply.h"

namespace tolvek {

class HttpServer;

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
  public:
    HttpConnection(boost::asio::ip::tcp::socket socket, HttpServer& server);

    // Reads the first request.
    void start();
    // An event stream's next bytes; a client that lets too much wait is dropped.
    void send(std::shared_ptr<const std::string> bytes);
    void close();
    // Whether the header of the request being read has come whole (false between requests).
    bool headerArrived() const;
    // Drops the connection when something has waited for the client since writeTimeout
    // before `now` and the client has taken none of it, or when what waits passes the bound.
    void checkSending(std::chrono::steady_clock::time_point now);

  private:
    enum class AfterWrite { ReadNext, Close, Stream };

    void readRequest();
    void headerRead(const boost::system::error_code& error);
    void readBody();
    void requestRead(const boost::system::error_code& error);
    void answer(HttpReply reply, bool head, bool keepAlive);
    void writeNext();
    void written(const boost::system::error_code& error, std::size_t n);
    void lingerClose();
    void drain();
    void watchStreamClose();
    void leaveAwaiting();
    // What waits for the client: ours not yet handed to the system, and the system's.
    std::size_t unsentTotal();
    void setDeadline(std::chrono::milliseconds after);
    void clearDeadline();

    boost::asio::ip::tcp::socket socket_;
    HttpServer& server_;
    bool peerLoopback_;
    boost::asio::steady_timer timer_;
    std::uint64_t timerGeneration_ = 0;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    std::size_t queuedBytes_ = 0;
    std::size_t frontWritten_ = 0;     // of the queue's first text, handed to the system
    std::uint64_t handedOver_ = 0;     // every byte the system has taken from us
    std::uint64_t mostDelivered_ = 0;  // the most the client was ever seen to have taken
    std::chrono::steady_clock::time_point lastProgress_ = std::chrono::steady_clock::now();
    std::uint64_t awaitTicket_ = 0;  // the server's ticket while a request is awaited; 0: none
    bool writing_ = false;
    AfterWrite afterWrite_ = AfterWrite::ReadNext;
    bool closed_ = false;
    std::size_t drained_ = 0;
    std::array<char, 1024> scratch_{};
};

}  // namespace tolvek
