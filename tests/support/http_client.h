#pragma once
// A plain HTTP client for tests, on a real TCP connection (Boost.Asio, on both systems): it
// sends exactly the bytes a test gives, so that malformed requests can be sent too, and reads
// with a deadline, never for ever.

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek::test {

using namespace std::chrono_literals;

// One response as received: status, headers and body.
struct HttpResponse {
    int status = 0;
    std::string head;  // the status line and the headers
    std::string body;
    // The value of header `name` (letter case ignored), or nullopt.
    std::optional<std::string> header(std::string_view name) const {
        std::size_t at = head.find("\r\n");
        while (at != std::string::npos && at + 2 < head.size()) {
            const std::size_t end = head.find("\r\n", at + 2);
            const std::string line = head.substr(at + 2, end - at - 2);
            const std::size_t colon = line.find(':');
            if (colon == name.size()) {
                bool same = true;
                for (std::size_t i = 0; i < colon; ++i) {
                    same = same && std::tolower(static_cast<unsigned char>(line[i])) ==
                                       std::tolower(static_cast<unsigned char>(name[i]));
                }
                if (same) {
                    return line.substr(line.find_first_not_of(' ', colon + 1));
                }
            }
            at = end;
        }
        return std::nullopt;
    }
};

// Splits the first response out of `bytes`; nullopt while its head or body is incomplete
// (a body without Content-Length runs to the close).
inline std::optional<HttpResponse> parseResponse(const std::string& bytes, bool closed) {
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string::npos || bytes.size() < 12) {
        return std::nullopt;
    }
    HttpResponse response;
    response.head = bytes.substr(0, headEnd + 2);
    response.status = std::stoi(bytes.substr(9, 3));
    const std::string rest = bytes.substr(headEnd + 4);
    if (const auto length = response.header("Content-Length")) {
        const std::size_t size = std::stoul(*length);
        if (rest.size() < size) {
            return std::nullopt;
        }
        response.body = rest.substr(0, size);
        return response;
    }
    if (!closed) {
        return std::nullopt;
    }
    response.body = rest;
    return response;
}

class HttpClient {
  public:
    // `receiveBuffer`, when not 0, is set before connecting: a small one makes a client
    // that stops reading stall its sender soon.
    explicit HttpClient(std::uint16_t port, int receiveBuffer = 0,
                        const std::string& host = "127.0.0.1")
        : socket_(io_) {
        const boost::asio::ip::tcp::endpoint endpoint{boost::asio::ip::make_address(host), port};
        socket_.open(endpoint.protocol());
        if (receiveBuffer != 0) {
            socket_.set_option(boost::asio::socket_base::receive_buffer_size(receiveBuffer));
        }
        socket_.connect(endpoint);
    }

    void send(std::string_view bytes) {
        boost::asio::write(socket_, boost::asio::buffer(bytes.data(), bytes.size()));
    }

    // Reads until `done(received())` holds, the peer closes or the deadline passes; returns
    // whether `done` held.
    bool readUntil(const std::function<bool(const std::string&)>& done,
                   std::chrono::milliseconds deadline = 20s) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!done(received_)) {
            if (closed_ || std::chrono::steady_clock::now() >= end) {
                return done(received_);
            }
            bool finished = false;
            socket_.async_read_some(
                boost::asio::buffer(block_),
                [this, &finished](const boost::system::error_code& error, std::size_t n) {
                    received_.append(block_.data(), n);
                    // A read cancelled at the deadline is no close.
                    closed_ = closed_ || (error && error != boost::asio::error::operation_aborted);
                    finished = true;
                });
            io_.restart();
            io_.run_until(end);
            if (!finished) {
                socket_.cancel();
                io_.restart();
                io_.run();
            }
        }
        return true;
    }

    // The next whole response (after those taken before), or a response with status 0.
    HttpResponse response(std::chrono::milliseconds deadline = 20s) {
        std::optional<HttpResponse> parsed;
        readUntil(
            [&](const std::string& bytes) {
                parsed = parseResponse(bytes.substr(taken_), closed_);
                return parsed.has_value();
            },
            deadline);
        if (!parsed) {
            parsed = parseResponse(received_.substr(taken_), true);
        }
        if (!parsed) {
            return {};
        }
        taken_ += parsed->head.size() + 2 + parsed->body.size();
        return *parsed;
    }

    // Whether the server has closed the connection within the deadline.
    bool closedWithin(std::chrono::milliseconds deadline) {
        readUntil([this](const std::string&) { return closed_; }, deadline);
        return closed_;
    }

    const std::string& received() const { return received_; }
    bool closed() const { return closed_; }
    boost::asio::ip::tcp::socket& socket() { return socket_; }

  private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    std::array<char, 4096> block_{};
    std::string received_;
    std::size_t taken_ = 0;
    bool closed_ = false;
};

// GET `target` on a new connection; the whole response.
inline HttpResponse httpGet(std::uint16_t port, const std::string& target,
                            const std::string& extraHeaders = "") {
    HttpClient client(port);
    client.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
                extraHeaders + "Connection: close\r\n\r\n");
    return client.response();
}

// How many events (blocks ending in a blank line, comments excluded) `stream` holds, and the
// data line of each.
inline std::vector<std::string> eventData(const std::string& stream) {
    std::vector<std::string> data;
    std::size_t at = 0;
    while ((at = stream.find("\ndata: ", at)) != std::string::npos) {
        const std::size_t end = stream.find('\n', at + 7);
        if (end == std::string::npos) {
            break;
        }
        data.push_back(stream.substr(at + 7, end - at - 7));
        at = end;
    }
    return data;
}

// The value of a JSON field in a flat one-line document: the text after "name": up to the
// next comma or brace outside a string (quotes kept for strings).
inline std::string jsonField(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const std::size_t at = json.find(key);
    if (at == std::string::npos) {
        return "<missing " + name + ">";
    }
    std::size_t end = at + key.size();
    bool quoted = false;
    for (; end < json.size(); ++end) {
        const char c = json[end];
        if (quoted && c == '\\') {
            ++end;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ',' || c == '}')) {
            break;
        }
    }
    return json.substr(at + key.size(), end - at - key.size());
}

// The JSON string a field holds for `bytes` that are plain ASCII without quotes or controls,
// or with 0x80 (the euro sign, as UTF-8).
inline std::string jsonFieldText(const std::string& bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        out += c == '\x80' ? std::string("\xE2\x82\xAC") : std::string(1, c);
    }
    return out + "\"";
}

}  // namespace tolvek::test
