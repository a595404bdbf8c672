// The HTTP service on real sockets: what /weight and /events give for the publications the
// listener is told of, tare and zero reaching the command queue or refused, each class of bad
// request, the limits (the connection limit and the descriptors it leaves), slow and stalled
// clients, the keep-alive comment, and start-up failures that name their call.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serve/connection_budget.h"
#include "serve/recording_commands.h"
#include "serve/weight_service.h"
#include "support/http_client.h"
#include "support/wait_until.h"

namespace tolvek {
namespace {

using namespace std::chrono_literals;
using test::eventData;
using test::HttpClient;
using test::httpGet;
using test::jsonField;
using test::waitUntil;

// Port 0 lets the system pick a free port, so tests do not collide with each other or with a
// running service; each test asks service.port() for the real one. The version is fixed because
// the JSON shows it.
ServiceSettings settingsWith(HttpLimits limits = {}, std::vector<std::string> origins = {}) {
    ServiceSettings settings;
    settings.port = 0;
    settings.limits = limits;
    settings.allowedOrigins = std::move(origins);
    settings.version = "1.2.3";
    return settings;
}

// Publishes as the program would, through the listener and on the test's thread. Only E, M, D and
// F count as weights here, so 'O' and '-' give "isWeight":false.
void publish(WeightService& service, char status, std::string_view saved) {
    const bool isWeight = status == 'E' || status == 'M' || status == 'D' || status == 'F';
    service.listener().published({status, saved, isWeight, std::chrono::system_clock::now()});
}

// An open event stream on `port`, its response head read.
std::unique_ptr<HttpClient> openStream(std::uint16_t port, const std::string& headers = "") {
    // Lines passed in headers must each end with \r\n, because only the blank line that closes the
    // head is added after them.
    auto client = std::make_unique<HttpClient>(port);
    client->send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    // Waits for the first event, not just for the head. Tests therefore count from one: after n
    // further events the stream holds n + 1. The result is not checked here, so a stream that
    // failed to open shows up in the caller's own checks.
    client->readUntil([](const std::string& bytes) {
        return bytes.find("\n\n") != std::string::npos && eventData(bytes).size() >= 1;
    });
    return client;
}

TEST(WeightService, WeightAndEventsFollowThePublications) {
    WeightService service(settingsWith());
    EXPECT_EQ(service.pageAddress(), "http://127.0.0.1:" + std::to_string(service.port()) + "/");

    const test::HttpResponse before = httpGet(service.port(), "/weight");
    EXPECT_EQ(before.status, 200);
    EXPECT_EQ(before.header("Content-Type"), "application/json");
    EXPECT_EQ(jsonField(before.body, "published"), "false");
    EXPECT_EQ(jsonField(before.body, "version"), "\"1.2.3\"");

    const auto stream = openStream(service.port());
    EXPECT_TRUE(stream->received().find("text/event-stream") != std::string::npos);
    // The retry line comes straight after the blank line that ends the head, so a browser knows
    // its reconnect delay before the first event.
    EXPECT_NE(stream->received().find("\r\n\r\nretry: 3000\n\n"), std::string::npos);
    ASSERT_EQ(eventData(stream->received()).size(), 1u) << "the state at the start";

    // A port change sends an event of its own named "port", the second on this stream, without
    // adding to the publication sequence.
    service.listener().portChecked("COM1", true);
    ASSERT_TRUE(stream->readUntil([](const std::string& b) { return eventData(b).size() == 2; }));
    EXPECT_NE(stream->received().find("event: port\n"), std::string::npos);
    EXPECT_EQ(jsonField(eventData(stream->received()).back(), "portOpen"), "true");

    // The last row starts with the byte 0x80, so the code page conversion is tested through the
    // real service too. Its literal is split because "\x8012" would be read as one escape.
    const struct {
        char status;
        std::string saved;
        const char* isWeight;
    } sequence[] = {{'E', "001250", "true"},
                    {'M', "001300", "true"},
                    {'O', "- - - - - -", "false"},
                    {'-', "- - - - - -", "false"},
                    {'D',
                     "\x80"
                     "12",
                     "true"}};
    // The start state and the port event are already there. The first publication is thus event 3
    // and has sequence 1, which is why the loop expects events - 2.
    std::size_t events = 2;
    for (const auto& publication : sequence) {
        publish(service, publication.status, publication.saved);
        ++events;
        ASSERT_TRUE(stream->readUntil(
            [events](const std::string& b) { return eventData(b).size() == events; }));
        const std::string event = eventData(stream->received()).back();
        // Asked for only after the event has arrived, so /weight must already show the same
        // publication; nothing newer is published until the next turn of the loop.
        const std::string weight = httpGet(service.port(), "/weight").body;
        for (const std::string& json : {event, weight}) {
            EXPECT_EQ(jsonField(json, "status"), "\"" + std::string(1, publication.status) + "\"");
            EXPECT_EQ(jsonField(json, "text"), test::jsonFieldText(publication.saved));
            EXPECT_EQ(jsonField(json, "isWeight"), publication.isWeight);
            EXPECT_EQ(jsonField(json, "port"), "\"COM1\"");
            EXPECT_EQ(jsonField(json, "sequence"), std::to_string(events - 2));
        }
    }
    // The data line follows the id directly, with no "event:" line between them: publications are
    // unnamed events, unlike the port's.
    EXPECT_NE(stream->received().find("id: 5\ndata: "), std::string::npos);
}

TEST(WeightService, PublicationsInQuickSuccessionGetAnEventEach) {
    WeightService service(settingsWith());
    const auto stream = openStream(service.port());
    // Published without waiting for the reader, so several can gather before the service's thread
    // takes its turn. Each must still get its own event, not be merged into the newest.
    for (int i = 1; i <= 50; ++i) {
        publish(service, 'E', std::to_string(100000 + i));
    }
    ASSERT_TRUE(stream->readUntil([](const std::string& b) { return eventData(b).size() == 51; }))
        << eventData(stream->received()).size();
    const auto data = eventData(stream->received());
    // data[0] is the state sent at the start, so data[i] is publication i: data[1] must hold
    // "100001" and data[50] "100050". This checks the order as well as the number.
    for (int i = 1; i <= 50; ++i) {
        const std::string quoted =
            std::string("\"").append(std::to_string(100000 + i)).append("\"");
        EXPECT_EQ(jsonField(data[i], "text"), quoted);
    }
}

TEST(WeightService, BadRequestsGetTheirStatusAndAShortBody) {
    // Limits small enough for the rows to pass them with little data: a header of some 4000 bytes
    // against 2048, and a body of 100000 against 64.
    HttpLimits limits;
    limits.headerBytes = 2048;
    limits.bodyBytes = 64;
    WeightService service(settingsWith(limits));
    const std::string host = "Host: 127.0.0.1\r\n";
    // Several rows are requests whose end or target cannot be told for certain: a bad length,
    // chunked not the last coding, no Host or two of them. These must get 400, since a guess at
    // where the body ends could take its bytes for the next request.
    const struct {
        const char* what;
        std::string request;
        int status;
    } rows[] = {
        {"not HTTP", "HELLO\r\n\r\n", 400},
        {"a broken request line", "GET /weight HTTP/9\r\n\r\n", 400},
        {"a header without a colon", "GET /weight HTTP/1.1\r\n" + host + "Broken\r\n\r\n", 400},
        {"a bad content length", "GET /weight HTTP/1.1\r\n" + host + "Content-Length: x\r\n\r\n",
         400},
        {"unknown path", "GET /nothing HTTP/1.1\r\n" + host + "\r\n", 404},
        {"a write", "POST /weight HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}", 405},
        {"a body too large",
         "GET /weight HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\n" +
             std::string(100000, 'x'),
         413},
        {"a header too large",
         "GET /weight HTTP/1.1\r\n" + host + "X-Big: " + std::string(4000, 'x') + "\r\n\r\n", 431},
        {"a transfer coding other than chunked",
         "GET /weight HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\n\r\n", 400},
        {"chunked not the last coding",
         "GET /weight HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked, gzip\r\n\r\n", 400},
        {"HTTP/1.1 without Host", "GET /weight HTTP/1.1\r\n\r\n", 400},
        {"two Host headers", "GET /weight HTTP/1.1\r\n" + host + host + "\r\n", 400},
        {"an expectation other than 100-continue",
         "GET /weight HTTP/1.1\r\n" + host + "Expect: a-miracle\r\n\r\n", 417},
    };
    for (const auto& row : rows) {
        // A new connection for each row, because most rows end with the service closing it.
        HttpClient client(service.port());
        client.send(row.request);
        const test::HttpResponse response = client.response();
        EXPECT_EQ(response.status, row.status) << row.what << "\n" << client.received();
        EXPECT_TRUE(response.body.starts_with(std::to_string(row.status) + " ")) << row.what;
        EXPECT_LT(response.body.size(), 200u) << row.what;
        // Only a refused route keeps the connection: after a broken request nothing is trusted.
        if (row.status != 404 && row.status != 405) {
            // The client sees the close itself, so a service that sent the error but left the
            // connection open would fail here.
            EXPECT_TRUE(client.closedWithin(5s)) << row.what;
        }
    }
    // The service serves on after all of them.
    EXPECT_EQ(httpGet(service.port(), "/weight").status, 200);
    // Waits, because the service may still be tidying up the last connections when the answers
    // have arrived. A connection that leaked in one of the rows would keep the count above 0.
    EXPECT_TRUE(waitUntil([&] { return service.openConnections() == 0; }));
}

TEST(WeightService, AClientThatExpectsContinueGetsItBeforeSendingItsBody) {
    WeightService service(settingsWith());
    // The head is left open on purpose: each use adds its Content-Length and the closing blank
    // line. POST of /weight is not allowed, so the final answer is 405 in both cases.
    const std::string head = "POST /weight HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n";
    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    const auto answered = [](const std::string& bytes) {
        return bytes.find("HTTP/1.1 405") != std::string::npos && bytes.ends_with("\n");
    };

    HttpClient waiting(service.port());
    waiting.send(head + "Content-Length: 2\r\n\r\n");
    // Equality, not a search: at this point the client must have the interim answer and nothing
    // more. A 405 sent before the body came would make the bytes differ.
    ASSERT_TRUE(waiting.readUntil([&](const std::string& bytes) { return bytes == interim; }, 5s))
        << waiting.received();
    waiting.send("{}");
    EXPECT_TRUE(waiting.readUntil(answered, 5s)) << waiting.received();
    EXPECT_TRUE(waiting.received().starts_with(interim));

    // Without a body there is nothing to wait for: the answer comes at once.
    HttpClient bodiless(service.port());
    bodiless.send(head + "Content-Length: 0\r\n\r\n");
    EXPECT_TRUE(bodiless.readUntil(answered, 5s)) << bodiless.received();
    // The first bytes are the final status, which shows that no 100 Continue was sent ahead of it.
    EXPECT_TRUE(bodiless.received().starts_with("HTTP/1.1 405")) << bodiless.received();
}

TEST(WeightService, KeepAliveServesSeveralRequestsOnOneConnection) {
    WeightService service(settingsWith());
    HttpClient client(service.port());
    // The refusals 404, 405 and 409 stand between good requests to show that they keep the
    // connection. POST /tare gives 409 because these settings carry no command queue. It has no
    // Content-Length and so no body, and the next request must be read as a new one.
    const struct {
        const char* request;
        int status;
    } requests[] = {
        {"GET /weight", 200}, {"GET /", 200},     {"GET /nothing", 404},
        {"POST /tare", 409},  {"GET /tare", 405}, {"GET /weight", 200},
    };
    for (const auto& request : requests) {
        client.send(std::string(request.request) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // Each answer is read in full before the next request goes out, so a wrong length in one
        // reply would spoil the status of the one after it.
        EXPECT_EQ(client.response().status, request.status) << request.request;
    }
    EXPECT_FALSE(client.closed());
}

// POST /tare and /zero from a real client on the loopback: the queue the settings carry gets the
// command, on the service's thread, before the 202 goes out; a refused request never reaches it.
TEST(WeightService, TareAndZeroReachTheQueueOrAreRefused) {
    // The queues are declared before the services, which hold pointers to them, so they are
    // destroyed after the services have stopped. Keep this order.
    test::RecordingCommands queues;
    test::RecordingCommands noTare(CommandAnswer::NotAvailable);
    ServiceSettings queueing = settingsWith({}, {"http://shop.example"});
    queueing.commands = &queues;
    ServiceSettings unavailable = settingsWith();
    unavailable.commands = &noTare;
    WeightService withQueue(queueing);
    WeightService withoutTare(unavailable);
    WeightService withNoQueue(settingsWith());

    const std::string host = "Host: 127.0.0.1\r\n";
    const std::string shop = "Origin: http://shop.example\r\n";
    // The path alone decides the command: the query, the JSON {"force":true} and the chunked "a=1"
    // change nothing. The row with 5000 bytes expects 413 and no command, so a request whose body
    // passes the limit must be refused before the queue is asked.
    const struct {
        const char* what;
        WeightService& service;
        std::string request;
        int status;
        const char* asked;        // what the queue was asked for by this request
        const char* allowOrigin;  // null: none
    } rows[] = {
        {"tare from this computer", withQueue,
         "POST /tare HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 202, "tare", nullptr},
        {"zero with a query and a body", withQueue,
         "POST /zero?now=1 HTTP/1.1\r\n" + host +
             "Content-Type: application/json\r\nContent-Length: 14\r\n\r\n{\"force\":true}",
         202, "zero", nullptr},
        {"tare with a chunked body", withQueue,
         "POST /tare HTTP/1.1\r\n" + host +
             "Transfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n",
         202, "tare", nullptr},
        {"tare from an allowed origin", withQueue,
         "POST /tare HTTP/1.1\r\n" + host + shop + "Content-Length: 0\r\n\r\n", 202, "tare",
         "http://shop.example"},
        {"a form posted by another site", withQueue,
         "POST /tare HTTP/1.1\r\n" + host +
             "Origin: http://evil.example\r\nContent-Type: application/x-www-form-urlencoded\r\n"
             "Content-Length: 3\r\n\r\na=1",
         403, "", nullptr},
        {"a body past the limit", withQueue,
         "POST /tare HTTP/1.1\r\n" + host + "Content-Length: 5000\r\n\r\n" + std::string(5000, 'x'),
         413, "", nullptr},
        {"GET of tare", withQueue, "GET /tare HTTP/1.1\r\n" + host + "\r\n", 405, "", nullptr},
        {"preflight of tare from an allowed origin", withQueue,
         "OPTIONS /tare HTTP/1.1\r\n" + host + shop +
             "Access-Control-Request-Method: POST\r\n"
             "Access-Control-Request-Headers: content-type\r\n\r\n",
         204, "", "http://shop.example"},
        {"tare on a profile without it", withoutTare,
         "POST /tare HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 409, "tare", nullptr},
        {"zero with no command queue", withNoQueue,
         "POST /zero HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 409, "", nullptr},
    };
    for (const auto& row : rows) {
        HttpClient client(row.service.port());
        client.send(row.request);
        const test::HttpResponse response = client.response();
        EXPECT_EQ(response.status, row.status) << row.what << "\n" << client.received();
        // The queue was asked before the answer went out.
        EXPECT_EQ(queues.takeAsked() + noTare.takeAsked(), row.asked) << row.what;
        // Compared as an optional, so a header that is missing differs from one that is there but
        // empty. A refusal must not carry it at all.
        EXPECT_EQ(
            response.header("Access-Control-Allow-Origin"),
            row.allowOrigin != nullptr ? std::optional<std::string>(row.allowOrigin) : std::nullopt)
            << row.what;
        if (row.status == 202) {
            EXPECT_EQ(response.header("Content-Type"), "application/json") << row.what;
            EXPECT_EQ(jsonField(response.body, "command"), "\"" + std::string(row.asked) + "\"")
                << row.what;
            EXPECT_EQ(jsonField(response.body, "accepted"), "true") << row.what;
        }
        // The only 405 in the table is GET of /tare, so the commands' methods are expected here,
        // not those of the reading resources.
        if (row.status == 405) {
            EXPECT_EQ(response.header("Allow"), "POST, OPTIONS") << row.what;
        }
        if (row.status == 204) {
            // The methods granted to another origin are shorter than the Allow header of the same
            // resource: OPTIONS is left out.
            EXPECT_EQ(response.header("Access-Control-Allow-Methods"), "POST") << row.what;
        }
    }
}

TEST(WeightService, CrossOriginReadsAllowedOrRefused) {
    WeightService service(settingsWith({}, {"http://shop.example"}));
    const test::HttpResponse allowed =
        httpGet(service.port(), "/weight", "Origin: http://shop.example\r\n");
    EXPECT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.header("Access-Control-Allow-Origin"), "http://shop.example");
    // The status alone would not do: without the header checked below, the browser also keeps the
    // answer from the page that asked.
    const test::HttpResponse refused =
        httpGet(service.port(), "/weight", "Origin: http://other.example\r\n");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.header("Access-Control-Allow-Origin"), std::nullopt);

    // A preflight asks whether the page may send Last-Event-ID, the header with which an event
    // stream client says where it left off. The answer must name that header, or the browser holds
    // the real request back.
    HttpClient preflight(service.port());
    preflight.send(
        "OPTIONS /events HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://shop.example\r\n"
        "Access-Control-Request-Method: GET\r\n"
        "Access-Control-Request-Headers: last-event-id\r\n\r\n");
    const test::HttpResponse answer = preflight.response();
    EXPECT_EQ(answer.status, 204);
    EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), "http://shop.example");
    EXPECT_EQ(answer.header("Access-Control-Allow-Headers"), "last-event-id");
}

// At the limit with no connection left waiting for its header, a new client is not accepted
// (nor refused): it waits in the listen backlog and is served once a slot frees.
TEST(WeightService, AtTheLimitANewClientWaitsUntilASlotFrees) {
    HttpLimits limits;
    limits.connections = 3;
    WeightService service(settingsWith(limits));
    std::vector<std::unique_ptr<HttpClient>> streams;
    for (int i = 0; i < 3; ++i) {
        streams.push_back(openStream(service.port()));
    }
    // The three streams must be registered before the fourth client connects; otherwise one could
    // still count as waiting for its header and give up its place.
    ASSERT_TRUE(waitUntil([&] { return service.openStreams() == 3; }));
    HttpClient waiting(service.port());
    // Connecting and sending succeed although the service has not accepted: the system completes
    // the connection from the backlog and keeps the bytes until then.
    waiting.send("GET /weight HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // Half a second without a byte stands for "not answered". It checks that no refusal such as a
    // 503 comes back; the count of 3 below shows that the client was not taken in either.
    EXPECT_FALSE(waitUntil([&] { return waiting.socket().available() > 0; }, 500ms));
    EXPECT_EQ(service.openConnections(), 3u);

    streams.pop_back();  // a client leaves: its place is free again
    // The request sent before the slot came free is answered now, without being sent again.
    EXPECT_EQ(waiting.response().status, 200);
}

// Clients that open a connection and send a byte now and then, never a whole header, cannot
// hold the service: each new client takes the place of the one that has waited longest.
TEST(WeightService, ClientsThatNeverFinishAHeaderGiveWayToNewOnes) {
    WeightService service(settingsWith());
    boost::asio::io_context io;
    const boost::asio::ip::tcp::endpoint endpoint{boost::asio::ip::make_address("127.0.0.1"),
                                                  service.port()};
    std::vector<boost::asio::ip::tcp::socket> slow;
    // Each of the 300 sends the single byte "G", the start of a possible "GET", and so holds a
    // connection whose header is not finished.
    for (int i = 0; i < 300; ++i) {
        slow.emplace_back(io).connect(endpoint);
        boost::asio::write(slow.back(), boost::asio::buffer("G", 1));
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& socket : slow) {
            // The error is taken and ignored because a socket the service has closed may fail
            // here, and the overload without it would throw and end the test.
            boost::system::error_code gone;  // the evicted ones fail, or not yet
            boost::asio::write(socket, boost::asio::buffer("E", 1), gone);
        }
        // The extra byte sent to each just before must not buy it time. The limit of one second
        // shows that the new client gets its place at once, not when a slow one runs into its
        // deadline.
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(httpGet(service.port(), "/weight").status, 200) << "round " << round;
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << "round " << round;
    }
    // Far more clients came than were served, yet the service must not hold more than its
    // configured number.
    EXPECT_LE(service.openConnections(), HttpLimits{}.connections);
}

// The service keeps a reserve of the process's descriptors for the program's own files.
TEST(WeightService, ConnectionsLeaveAReserveOfDescriptors) {
    // With no limit known, or a roomy one, the configured 256 stands. A limit of 300 leaves what
    // remains after the reserve. At 200 the reserve would take more than half, so half is allowed,
    // 100. For 1, half would round down to 0 and no one could connect, so 1 is expected.
    const struct {
        const char* what;
        std::size_t configured;
        std::optional<std::size_t> descriptors;
        std::size_t allowed;
    } rows[] = {
        {"no small limit", 256, std::nullopt, 256},
        {"the usual 1024", 256, 1024, 256},
        {"a limit that leaves less", 256, 300, 300 - kReservedDescriptors},
        {"a limit below twice the reserve", 256, 200, 100},
        {"a tiny limit", 256, 1, 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(connectionBudget(row.configured, row.descriptors), row.allowed) << row.what;
    }
}

// A client that sends half a request and then nothing is closed at the request deadline;
// others are served meanwhile.
TEST(WeightService, AStalledRequestIsClosedAndDelaysNoOne) {
    HttpLimits limits;
    // Short, to keep the test quick. The 10 seconds allowed for the close below only leave room
    // for a busy machine and do not measure the deadline.
    limits.requestTimeout = 300ms;
    WeightService service(settingsWith(limits));
    HttpClient slow(service.port());
    // Stops in the middle of the word "Host", so the request can be neither answered nor refused
    // yet, and only the deadline can end it.
    slow.send("GET /weight HTTP/1.1\r\nHo");
    EXPECT_EQ(httpGet(service.port(), "/weight").status, 200);
    EXPECT_TRUE(slow.closedWithin(10s));
}

// A stream whose client reads nothing: once what waits for it passes the bound it is dropped,
// while a reading stream gets every event and publishing never waits.
TEST(WeightService, AStalledStreamIsDroppedWhileOthersGoOn) {
    HttpLimits limits;
    limits.writeBufferBytes = 16 * 1024;
    WeightService service(settingsWith(limits));
    // The small receive buffer makes the client's system take little, so that waiting events soon
    // pile up on the service's side, where the 16 KiB bound applies.
    HttpClient stalled(service.port(), 4096);
    stalled.send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const auto reader = openStream(service.port());
    // The stalled client did not wait for its stream to open, so this does. Publishing earlier
    // would let it miss the start and upset the count of streams.
    ASSERT_TRUE(waitUntil([&] { return service.openStreams() == 2; }));

    const std::string weight(6, '9');
    int published = 0;
    // Each round publishes 40 events, then waits until the reader has them, and only then looks at
    // the streams. Reading in step keeps the reader's own queue short, so that the bound strikes
    // the stalled stream alone.
    const bool dropped = waitUntil(
        [&] {
            for (int i = 0; i < 40; ++i, ++published) {
                publish(service, 'E', weight);
            }
            reader->readUntil([&](const std::string& b) {
                return eventData(b).size() == static_cast<std::size_t>(published) + 1;
            });
            return service.openStreams() == 1;
        },
        60s);
    EXPECT_TRUE(dropped) << "published " << published;
    EXPECT_FALSE(reader->closed());
    // One more than was published, for the state sent at the start. An exact match means that the
    // reader neither lost an event nor got one twice while the other stream was dropped.
    EXPECT_EQ(eventData(reader->received()).size(), static_cast<std::size_t>(published) + 1);
}

// Fifty streams whose clients never read (a 4 KiB receive buffer) while the publications go
// on: each is dropped once its client has taken nothing for the write timeout, what the system
// holds for it included, well before its own queue alone would pass the bound; a stream that
// reads is kept and gets every event.
TEST(WeightService, StreamsThatStopReadingAreDroppedWithinFifteenSeconds) {
    WeightService service(settingsWith());
    std::vector<std::unique_ptr<HttpClient>> stalled;
    for (int i = 0; i < 50; ++i) {
        stalled.push_back(std::make_unique<HttpClient>(service.port(), 4096));
        stalled.back()->send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    const auto reader = openStream(service.port());
    ASSERT_TRUE(waitUntil([&] { return service.openStreams() == 51; }));
    const auto started = std::chrono::steady_clock::now();

    std::size_t published = 0;
    // Publishes one event and waits until the reader has it, so the reader is never behind. The
    // count includes the start state, hence published + 1.
    const auto publishAndRead = [&] {
        publish(service, 'E', "001250");
        ++published;
        reader->readUntil(
            [&](const std::string& b) { return eventData(b).size() == published + 1; });
    };
    // A burst that fills what the stalled clients' systems take, then ten a second.
    for (int i = 0; i < 120; ++i) {
        publishAndRead();
    }
    auto next = std::chrono::steady_clock::now();
    const bool dropped = waitUntil(
        [&] {
            if (std::chrono::steady_clock::now() >= next) {
                publishAndRead();
                // Moves on from the planned time, not from now, so the rate stays at ten a second
                // on average even if one turn runs late.
                next += 100ms;
            }
            return service.openStreams() == 1;
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(
            15s - (std::chrono::steady_clock::now() - started)));
    EXPECT_TRUE(dropped) << service.openStreams() - 1 << " stalled streams still open";
    EXPECT_FALSE(reader->closed());
    EXPECT_EQ(eventData(reader->received()).size(), published + 1);
}

TEST(WeightService, EventStreamsGetAKeepAliveComment) {
    HttpLimits limits;
    limits.keepAliveInterval = 100ms;
    WeightService service(settingsWith(limits));
    const auto stream = openStream(service.port());
    // The newline in front of the colon shows that the comment starts on a line of its own.
    // Nothing is published here, so the interval alone must bring it.
    EXPECT_TRUE(stream->readUntil(
        [](const std::string& b) { return b.find("\n: keep-alive\n\n") != std::string::npos; }));
}

TEST(WeightService, TwoHundredStreamsEachGetEveryEvent) {
    WeightService service(settingsWith());
    std::vector<std::unique_ptr<HttpClient>> streams;
    for (int i = 0; i < 200; ++i) {
        streams.push_back(openStream(service.port()));
    }
    // The default limits must leave room for 200 streams at once. Waiting for the full count makes
    // sure that the publication below finds each of them registered.
    ASSERT_TRUE(waitUntil([&] { return service.openStreams() == 200; }));
    publish(service, 'E', "000042");
    for (const auto& stream : streams) {
        // Two events: the state at the start and the one publication. The streams are read one
        // after another, and what came for the later ones waits in their sockets meanwhile.
        ASSERT_TRUE(
            stream->readUntil([](const std::string& b) { return eventData(b).size() == 2; }));
        EXPECT_EQ(jsonField(eventData(stream->received()).back(), "text"), "\"000042\"");
    }
}

TEST(WeightService, StartUpFailuresNameTheirCall) {
    // Kept alive to the end of the test, so that its port stays in use while the second service
    // asks for the same one.
    const WeightService first(settingsWith());
    ServiceSettings taken = settingsWith();
    taken.port = first.port();
    try {
        // Start-up happens in the constructor, so the failure arrives as an exception from this
        // line, and the line after it runs only if the port was shared.
        WeightService second(taken);
        ADD_FAILURE() << "a port in use was taken again";
    } catch (const ServeFailure& failure) {
        EXPECT_EQ(failure.call(), "bind");
        // The message must name the address and port, so that whoever reads the log knows which
        // setting to change.
        EXPECT_NE(failure.message().find("127.0.0.1:" + std::to_string(first.port())),
                  std::string::npos)
            << failure.message();
    }
    ServiceSettings badHost = settingsWith();
    // The name holds spaces and ends in .invalid, a domain reserved so that it does not resolve.
    // The failure therefore comes from the lookup, before any bind, with or without a network.
    badHost.host = "no such host.invalid";
    try {
        WeightService unresolved(badHost);
        ADD_FAILURE() << "an unknown host was served";
    } catch (const ServeFailure& failure) {
        EXPECT_EQ(failure.call(), "resolve") << failure.message();
    }
}

}  // namespace
}  // namespace tolvek
