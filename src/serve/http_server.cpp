/*
 * Keeps the accept loop, the table of connections and the fan-out to event streams going through
 * asynchronous handlers on one thread. connections_ owns the connections, while streams_ and
 * awaiting_ hold bare pointers to them, which the connections' callbacks add and remove. Changes
 * that free a slot or make one replaceable lead back to updateAccepting, which starts or cancels
 * the single accept. Publications arrive through publicationsWaiting, which records what was sent,
 * so that a stream opened later starts from the same state.
 */
#include "serve/http_server.h"

#include <chrono>
#include <utility>
#include <vector>

#include "serve/event_stream_text.h"
#include "serve/http_connection.h"
#include "serve/status_page.h"
#include "weight/weight_json.h"

namespace tolvek {
namespace {

using boost::system::error_code;

// A failed accept (no descriptor left) is tried again after this, not at once in a loop.
constexpr std::chrono::milliseconds kAcceptRetry{100};
// How often every connection's sending is checked for progress.
constexpr std::chrono::seconds kSendingCheck{1};

}  // namespace

// The acceptor must already be listening. The board is kept by reference and commands and states
// as plain pointers, so all three must outlive the server.
HttpServer::HttpServer(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor acceptor,
                       HttpLimits limits, CorsPolicy cors, PublicationBoard& board,
                       std::string version, ScaleCommandRequests* commands,
                       const PublisherStates* states)
    : acceptor_(std::move(acceptor)),
      acceptRetry_(io),
      keepAliveTimer_(io),
      sendingTimer_(io),
      limits_(limits),
      cors_(std::move(cors)),
      board_(board),
      version_(std::move(version)),
      commands_(commands),
      states_(states) {
    error_code ignored;
    // Asked of the socket rather than taken from the settings: when bound to port 0, the system
    // picks the number.
    localPort_ = acceptor_.local_endpoint(ignored).port();
}

void HttpServer::start() {
    updateAccepting();
    keepAlive();
    watchSending();
}

void HttpServer::stop() {
    // Set first, because cancelled operations still run their handlers, which return when they see
    // it.
    stopped_ = true;
    error_code ignored;
    acceptor_.close(ignored);
    acceptRetry_.cancel();
    keepAliveTimer_.cancel();
    sendingTimer_.cancel();
    // Moved out before closing, since a connection that closes may call closed, which erases from
    // connections_ and would upset this loop. The local map also keeps each connection alive until
    // the loop ends.
    const auto connections = std::move(connections_);
    connections_.clear();
    for (const auto& [raw, connection] : connections) {
        connection->close();
    }
}

void HttpServer::updateAccepting() {
    if (stopped_) {
        return;
    }
    const bool room =
        connections_.size() < limits_.connections || oldestAwaitingHeader() != nullptr;
    if (room && !accepting_) {
        accepting_ = true;
        accept();
    } else if (!room && accepting_) {
        error_code ignored;
        // accepting_ stays true until that handler has run, so no second accept starts beside the
        // cancelled one. If room returns meanwhile, the handler's own updateAccepting starts the
        // next.
        acceptor_.cancel(ignored);  // its handler comes with operation_aborted
    }
}

void HttpServer::accept() {
    acceptor_.async_accept([this](const error_code& error, boost::asio::ip::tcp::socket socket) {
        if (stopped_) {
            return;
        }
        // An aborted accept is one that updateAccepting cancelled, not a failure, so it skips the
        // delay. During the delay accepting_ stays true, which keeps other callers from starting
        // an accept early.
        if (error && error != boost::asio::error::operation_aborted) {
            acceptRetry_.expires_after(kAcceptRetry);
            acceptRetry_.async_wait([this](const error_code& waited) {
                if (!waited && !stopped_) {
                    accepting_ = false;
                    updateAccepting();
                }
            });
            return;
        }
        // Cleared before admit, so that a callback from there into updateAccepting can already
        // start the next accept.
        accepting_ = false;
        if (!error) {
            admit(std::move(socket));
        }
        updateAccepting();
    });
}

void HttpServer::admit(boost::asio::ip::tcp::socket socket) {
    if (connections_.size() >= limits_.connections) {
        HttpConnection* const oldest = oldestAwaitingHeader();
        if (oldest == nullptr) {
            return;  // the last header came meanwhile: the socket closes, no slot is taken
        }
        // The limit holds only if this frees the slot, through closed, before the new connection
        // is entered below.
        oldest->close();
    }
    error_code ignored;
    // Small events go out at once instead of waiting to be joined with later data. Failure costs
    // only delay, so it is ignored.
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
    auto connection = std::make_shared<HttpConnection>(std::move(socket), *this);
    // Entered before start, so that a callback such as closed finds the connection in the table.
    connections_.emplace(connection.get(), connection);
    connectionCount_.store(connections_.size());
    connection->start();
}

HttpConnection* HttpServer::oldestAwaitingHeader() const {
    for (const auto& [ticket, connection] : awaiting_) {
        if (!connection->headerArrived()) {
            return connection;
        }
    }
    return nullptr;
}

std::uint64_t HttpServer::awaitingRequest(HttpConnection* connection) {
    const std::uint64_t ticket = ++lastTicket_;
    awaiting_.emplace(ticket, connection);
    // A full server may begin accepting now, as this connection can be replaced.
    updateAccepting();
    return ticket;
}

void HttpServer::headerEnded(std::uint64_t ticket) {
    awaiting_.erase(ticket);
    // If this was the last one waiting on a full server, the pending accept is cancelled.
    updateAccepting();
}

void HttpServer::watchSending() {
    sendingTimer_.expires_after(kSendingCheck);
    sendingTimer_.async_wait([this](const error_code& error) {
        if (error || stopped_) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        // Owning copies, so that a connection closed during the loop is not destroyed under it.
        std::vector<std::shared_ptr<HttpConnection>> checked;
        checked.reserve(connections_.size());
        for (const auto& [raw, connection] : connections_) {
            checked.push_back(connection);
        }
        for (const auto& connection : checked) {
            connection->checkSending(now);  // may close it, and so change connections_
        }
        watchSending();
    });
}

void HttpServer::keepAlive() {
    keepAliveTimer_.expires_after(limits_.keepAliveInterval);
    keepAliveTimer_.async_wait([this](const error_code& error) {
        if (error || stopped_) {
            return;
        }
        broadcast(keepAliveText());
        keepAlive();
    });
}

HttpReply HttpServer::route(const HttpRequestView& request) const {
    const ServedContent content{[this] {
                                    // Read only when the document is asked for, and from the
                                    // board, so GET /weight may be ahead of what the streams were
                                    // sent.
                                    const BoardView view = board_.readNewest();
                                    return documentJson(view.last, view.port,
                                                        std::chrono::system_clock::now());
                                },
                                statusPageHtml(), commands_};
    return routeRequest(request, cors_, content);
}

std::string HttpServer::documentJson(const std::optional<PublicationRecord>& publication,
                                     const PortRecord& port,
                                     std::chrono::system_clock::time_point now) const {
    return weightJson(publication, port, now, version_,
                      states_ != nullptr ? states_->fields() : std::vector<PublisherField>{});
}

// Built from sent_, not from the board. With 7 sent and 8 waiting on the board, a new stream opens
// with 7 and gets 8 from the coming broadcast, once. Before the first publication it is a port
// event with sequence 0.
std::string HttpServer::currentEvent() const {
    const std::string json = documentJson(sent_, sentPort_, std::chrono::system_clock::now());
    return eventText(sent_ ? "" : kPortEventType, sent_ ? sent_->sequence : 0, json);
}

std::string HttpServer::streamOpening() const {
    return streamStart(limits_.retryMilliseconds) + currentEvent();
}

void HttpServer::streamOpened(const std::shared_ptr<HttpConnection>& connection) {
    // The connection must also be in connections_: broadcast looks it up with at, which throws
    // when it is missing.
    streams_.insert(connection.get());
    streamCount_.store(streams_.size());
}

// A second call for the same connection changes nothing. awaiting_ is not touched here, so a
// ticket still held must be given back through headerEnded, or its pointer would dangle.
void HttpServer::closed(HttpConnection* connection) {
    streams_.erase(connection);
    streamCount_.store(streams_.size());
    const auto found = connections_.find(connection);
    if (found != connections_.end()) {
        const std::shared_ptr<HttpConnection> keep = found->second;  // outlives the erase
        connections_.erase(found);
        connectionCount_.store(connections_.size());
        updateAccepting();
    }
}

void HttpServer::publicationsWaiting() {
    board_.wakeTaken();
    if (stopped_) {
        return;
    }
    // After 5 was sent, with 6 and 7 made since, two events go out and sent_ ends at 7.
    const BoardView view = board_.read(sent_ ? sent_->sequence : 0);
    const auto now = std::chrono::system_clock::now();
    // Compared before the next line overwrites the old port state.
    const bool portChanged = view.port.change != sentPort_.change;
    sentPort_ = view.port;
    for (const PublicationRecord& publication : view.newer) {
        sent_ = publication;
        broadcast(eventText("", publication.sequence, documentJson(publication, view.port, now)));
    }
    // A publication's document already carries the new port state, so a separate event is needed
    // only when there was none.
    if (portChanged && view.newer.empty()) {
        broadcast(currentEvent());
    }
}

void HttpServer::broadcast(const std::string& text) {
    if (streams_.empty()) {
        return;
    }
    // One text shared by all receivers, rather than a copy for each.
    const auto shared = std::make_shared<const std::string>(text);
    std::vector<std::shared_ptr<HttpConnection>> receivers;
    receivers.reserve(streams_.size());
    for (HttpConnection* stream : streams_) {
        receivers.push_back(connections_.at(stream));
    }
    for (const auto& receiver : receivers) {
        receiver->send(shared);  // may drop a stalled one, and so change streams_
    }
}

}  // namespace tolvek
