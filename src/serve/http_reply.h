#pragma once
// An HTTP/1.1 response as the service sends it, and its bytes on the wire.
//
// replyText: the status line, the reply's headers, Content-Length (not for an event stream,
//            whose body is the rest of the connection), Connection: close when the connection
//            ends after it, the blank line and the body (left out for HEAD)
// errorReply: a short text/plain body saying what was wrong, e.g. "404 Not Found: ..."

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvek {

struct HttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool eventStream = false;  // the connection becomes the event stream after the headers
    bool close = false;        // the connection ends after this reply

    void add(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
};

std::string_view reasonPhrase(int status);

HttpReply errorReply(int status, std::string_view explanation);

std::string replyText(const HttpReply& reply, bool headOnly);

}  // namespace tolvek
