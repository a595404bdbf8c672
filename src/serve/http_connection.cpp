#include "serve/http_connection.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/ascii_case.h"
#include "serve/connection_system.h"
#include "serve/http_server.h"
#include "serve/loopback_peer.h"

namespace tolvek {
namespace {

namespace http = boost::beast::http;
using boost::system::error_code;

// How long a closing connection drains what the client still sends, and how much of it.
constexpr std::chrono::milliseconds kDrainTime{1000};
constexpr std::size_t kMostDrainedBytes = 256 * 1024;

std::string_view plain(boost::beast::string_view text) {
    return {text.data(), text.size()};
}

// The interim answer to a client that waits for leave to send its body.
constexpr std::string_view kContinueText = "HTTP/1.1 100 Continue\r\n\r\n";

// What a whole header asks before its body is read: a refusal (status and reason), or an
// interim 100 Continue first. Refused: a Transfer-Encoding whose last coding is not chunked
// (the body's length cannot be known), an HTTP/1.1 request without Host and any request with
// more than one, and an expectation other than 100-continue.
struct HeaderVerdict {
    int status = 0;
    const char* reason = "";
    bool continueFirst = false;
};

HeaderVerdict judgeHeader(const http::request_parser<http::string_body>& parser) {
    const auto& request = parser.get();
    const bool transferCoded = request.find(http::field::transfer_encoding) != request.end();
    if (transferCoded && !parser.chunked()) {
        return {400, "the request's transfer coding is not supported"};
    }
    const std::size_t hosts = request.count(http::field::host);
    if (hosts > 1 || (hosts == 0 && request.version() >= 11)) {
        return {400, "an HTTP/1.1 request needs exactly one Host header"};
    }
    const auto expect = request.find(http::field::expect);
    if (expect == request.end() || request.version() < 11) {
        return {};
    }
    if (!equalIgnoringAsciiCase(plain(expect->value()), "100-continue")) {
        return {417, "the service meets no expectation but 100-continue"};
    }
    return {0, "", !parser.is_done()};
}

// A peer whose address cannot be read (it has already gone) counts as a remote one.
bool peerOnLoopback(const boost::asio::ip::tcp::socket& socket) {
    error_code error;
    const auto peer = socket.remote_endpoint(error);
    return !error && isLoopbackPeer(peer.address());
}

}  // namespace

HttpConnection::HttpConnection(boost::asio::ip::tcp::socket socket, HttpServer& server)
    : socket_(std::move(socket)),
      server_(server),
      peerLoopback_(peerOnLoopback(socket_)),
      timer_(socket_.get_executor()),
      buffer_(server.limits().headerBytes + server.limits().bodyBytes + 4096) {
    prepareConnectionSocket(socket_);
}

void HttpConnection::start() {
    readRequest();
}

void HttpConnection::readRequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits().headerBytes));
    parser_->body_limit(server_.limits().bodyBytes);
    setDeadline(server_.limits().requestTimeout);
    awaitTicket_ = server_.awaitingRequest(this);
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](const error_code& error, std::size_t) {
                                self->leaveAwaiting();
                                self->headerRead(error);
                            });
}

// The header is whole: its framing is checked before any body is read, and a client that
// waits for leave to send its body gets it.
void HttpConnection::headerRead(const error_code& error) {
    if (closed_) {
        return;
    }
    if (error) {
        requestRead(error);
        return;
    }
    const HeaderVerdict verdict = judgeHeader(*parser_);
    if (verdict.status != 0) {
        clearDeadline();
        answer(errorReply(verdict.status, verdict.reason), false, false);
        return;
    }
    if (verdict.continueFirst) {
        boost::asio::async_write(
            socket_, boost::asio::buffer(kContinueText),
            [self = shared_from_this()](const error_code& written, std::size_t) {
                if (written) {
                    self->close();
                } else if (!self->closed_) {
                    self->readBody();
                }
            });
        return;
    }
    readBody();
}

void HttpConnection::readBody() {
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](const error_code& error, std::size_t) {
                         self->requestRead(error);
                     });
}

void HttpConnection::leaveAwaiting() {
    if (awaitTicket_ != 0) {
        server_.headerEnded(std::exchange(awaitTicket_, 0));
    }
}

bool HttpConnection::headerArrived() const {
    return parser_ && parser_->is_header_done();
}

void HttpConnection::requestRead(const error_code& error) {
    if (closed_) {
        return;
    }
    clearDeadline();
    if (error) {
        const bool headerDone = parser_->is_header_done();
        if (error == http::error::header_limit ||
            (error == http::error::buffer_overflow && !headerDone)) {
            answer(errorReply(431, "the request's header is too large"), false, false);
        } else if (error == http::error::body_limit || error == http::error::buffer_overflow) {
            answer(errorReply(413, "the request's body is too large"), false, false);
        } else if (error.category() == http::make_error_code(http::error::bad_method).category() &&
                   error != http::error::end_of_stream && error != http::error::partial_message) {
            answer(errorReply(400, "the request is not well-formed HTTP/1.1"), false, false);
        } else {
            close();  // the client went away, or the deadline passed
        }
        return;
    }
    const auto& request = parser_->get();
    const auto header = [&request](http::field field) { return plain(request[field]); };
    const std::string_view origin = header(http::field::origin);
    const bool hasOrigin = request.find(http::field::origin) != request.end();
    HttpRequestView seen{};
    seen.method = plain(request.method_string());
    seen.target = plain(request.target());
    seen.origin = hasOrigin ? &origin : nullptr;
    seen.host = header(http::field::host);
    seen.preflightMethod = header(http::field::access_control_request_method);
    seen.preflightHeaders = header(http::field::access_control_request_headers);
    seen.peerLoopback = peerLoopback_;
    answer(server_.route(seen), seen.method == "HEAD", request.keep_alive());
}

void HttpConnection::answer(HttpReply reply, bool head, bool keepAlive) {
    const bool routeRefusal =
        reply.status == 403 || reply.status == 404 || reply.status == 405 || reply.status == 409;
    if (reply.status >= 400 && !routeRefusal) {
        reply.close = true;  // what follows a broken request cannot be trusted
    }
    if (!keepAlive) {
        reply.close = true;
    }
    std::string text = replyText(reply, head);
    if (reply.eventStream && !head) {
        afterWrite_ = AfterWrite::Stream;
        text += server_.streamOpening();
        server_.streamOpened(shared_from_this());
        watchStreamClose();
    } else {
        afterWrite_ = (reply.close || reply.eventStream) ? AfterWrite::Close : AfterWrite::ReadNext;
    }
    send(std::make_shared<const std::string>(std::move(text)));
}

void HttpConnection::send(std::shared_ptr<const std::string> bytes) {
    if (closed_) {
        return;
    }
    const std::size_t waiting = unsentTotal();
    if (waiting > 0 && waiting + bytes->size() > server_.limits().writeBufferBytes) {
        close();  // the client does not read what it gets: dropped, not buffered
        return;
    }
    queuedBytes_ += bytes->size();
    queue_.push_back(std::move(bytes));
    if (!writing_) {
        writeNext();
    }
}

void HttpConnection::writeNext() {
    writing_ = true;
    setDeadline(server_.limits().writeTimeout);
    // The handler holds the text being sent: close() empties the queue while the send may
    // still be under way, and the system may read the buffer until the handler runs.
    // Piece by piece, so that what the system has taken is known at every step.
    socket_.async_write_some(
        boost::asio::buffer(*queue_.front()) + frontWritten_,
        [self = shared_from_this(), sending = queue_.front()](
            const error_code& error, std::size_t n) { self->written(error, n); });
}

void HttpConnection::written(const error_code& error, std::size_t n) {
    if (closed_) {
        return;
    }
    if (error) {
        close();
        return;
    }
    handedOver_ += n;
    frontWritten_ += n;
    if (frontWritten_ < queue_.front()->size()) {
        writeNext();
        return;
    }
    queuedBytes_ -= queue_.front()->size();
    queue_.pop_front();
    frontWritten_ = 0;
    if (!queue_.empty()) {
        writeNext();
        return;
    }
    writing_ = false;
    clearDeadline();
    switch (afterWrite_) {
        case AfterWrite::ReadNext:
            readRequest();
            break;
        case AfterWrite::Close:
            lingerClose();
            break;
        case AfterWrite::Stream:
            break;
    }
}

// The answer is out; the client may still be sending (a body too large): what it sends is
// read and dropped for a moment, so that closing does not reset the connection before the
// client has read the answer.
void HttpConnection::lingerClose() {
    error_code ignored;
    socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    setDeadline(kDrainTime);
    drain();
}

void HttpConnection::drain() {
    socket_.async_read_some(boost::asio::buffer(scratch_),
                            [self = shared_from_this()](const error_code& error, std::size_t n) {
                                self->drained_ += n;
                                if (error || self->drained_ > kMostDrainedBytes) {
                                    self->close();
                                } else if (!self->closed_) {
                                    self->drain();
                                }
                            });
}

// An event stream reads nothing more; a read that ends tells that the client has gone.
void HttpConnection::watchStreamClose() {
    socket_.async_read_some(boost::asio::buffer(scratch_),
                            [self = shared_from_this()](const error_code& error, std::size_t) {
                                if (error) {
                                    self->close();
                                } else if (!self->closed_) {
                                    self->watchStreamClose();
                                }
                            });
}

std::size_t HttpConnection::unsentTotal() {
    return queuedBytes_ - frontWritten_ + unsentBytes(socket_).value_or(0);
}

// What the client has taken is what the system took from us less what it still holds; while
// something waits, that must grow within writeTimeout.
void HttpConnection::checkSending(std::chrono::steady_clock::time_point now) {
    if (closed_) {
        return;
    }
    const std::size_t held = unsentBytes(socket_).value_or(0);
    const std::uint64_t delivered = handedOver_ > held ? handedOver_ - held : 0;
    const bool waiting = !queue_.empty() || held > 0;
    if (!waiting || delivered > mostDelivered_) {
        mostDelivered_ = std::max(mostDelivered_, delivered);
        lastProgress_ = now;
    } else if (now - lastProgress_ >= server_.limits().writeTimeout) {
        close();  // the client has stopped reading
    }
}

void HttpConnection::setDeadline(std::chrono::milliseconds after) {
    const std::uint64_t generation = ++timerGeneration_;
    timer_.expires_after(after);
    timer_.async_wait([self = shared_from_this(), generation](const error_code& error) {
        if (!error && generation == self->timerGeneration_) {
            self->close();
        }
    });
}

void HttpConnection::clearDeadline() {
    ++timerGeneration_;
    timer_.cancel();
}

void HttpConnection::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    leaveAwaiting();
    error_code ignored;
    socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    clearDeadline();
    queue_.clear();
    queuedBytes_ = 0;
    frontWritten_ = 0;
    server_.closed(this);
}

}  // namespace tolvek
