/*
 * Fills in replies and turns them into the bytes of an HTTP/1.1 response. errorReply builds a
 * complete HttpReply to which its caller may still add headers; replyText comes last and derives
 * the framing headers from the body and the two flags. Both take their wording from reasonPhrase,
 * so the status line and the error body agree.
 */
#include "serve/http_reply.h"

namespace tolvek {

std::string_view reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 413:
            return "Content Too Large";
        case 417:
            return "Expectation Failed";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        // A status not listed above still gets a complete status line: 500 gives "HTTP/1.1 500
        // Error".
        default:
            return "Error";
    }
}

HttpReply errorReply(int status, std::string_view explanation) {
    HttpReply reply;
    reply.status = status;
    reply.add("Content-Type", "text/plain; charset=utf-8");
    reply.add("Cache-Control", "no-store");
    reply.body = std::to_string(status) + " " + std::string(reasonPhrase(status)) + ": " +
                 std::string(explanation) + "\n";
    return reply;
}

std::string replyText(const HttpReply& reply, bool headOnly) {
    std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                       std::string(reasonPhrase(reply.status)) + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        text += name + ": " + value + "\r\n";
    }
    if (!reply.eventStream) {
        // Counted from the body even when headOnly leaves it out, so HEAD reports the length that
        // GET would have.
        text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    }
    if (reply.close || reply.eventStream) {
        text += "Connection: close\r\n";
    }
    text += "\r\n";
    if (!headOnly) {
        text += reply.body;
    }
    return text;
}

}  // namespace tolvek
