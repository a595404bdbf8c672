#pragma once
// What the service answers to a well-formed request.
//
//   GET|HEAD /         the status page (text/html)
//   GET|HEAD /weight   the last publication as JSON (weight_json.h)
//   GET      /events   the event stream (text/event-stream); HEAD gives its headers only
//   POST     /tare     asks the scale to tare; POST /zero: to set its zero
//   OPTIONS  any of them: the CORS preflight of an allowed origin, or the Allow header
// A query string is ignored, and so is a POST's body. Another path: 404; another method: 405
// with Allow ("GET, HEAD, OPTIONS" for the readings, "POST, OPTIONS" for the commands). A
// request from an origin the CORS policy refuses, or to a loopback listener under a foreign
// Host: 403.
//
// The commands are the only requests that change anything. One may come only from a peer on
// the loopback without an Origin (a program on this computer), or with the service's own
// origin or an allowed one as its Origin (mayCommandScale); any other gets 403 and reaches no
// one. An allowed command goes to ServedContent::commands at once, on the caller's thread (the
// call only queues it): 202 once queued, 409 when there is no sink or the scale profile has
// no such command.

#include <functional>
#include <string>
#include <string_view>

#include "scale/scale_commands.h"
#include "serve/cors_policy.h"
#include "serve/http_reply.h"

namespace tolvek {

struct HttpRequestView {
    std::string_view method;
    std::string_view target;
    const std::string_view* origin = nullptr;  // the Origin header, null when absent
    std::string_view host;
    std::string_view preflightMethod;   // Access-Control-Request-Method
    std::string_view preflightHeaders;  // Access-Control-Request-Headers
    bool peerLoopback = false;          // the connection's peer is on the loopback
};

struct ServedContent {
    std::function<std::string()> weightJson;
    std::string_view statusPage;
    ScaleCommandRequests* commands = nullptr;  // where tare and zero go; null: none (409)
};

HttpReply routeRequest(const HttpRequestView& request, const CorsPolicy& cors,
                       const ServedContent& content);

}  // namespace tolvek
