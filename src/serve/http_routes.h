#pragma once
// What the service answers to a well-formed request. Read-only: no request changes anything.
//
//   GET|HEAD /         the status page (text/html)
//   GET|HEAD /weight   the last publication as JSON (weight_json.h)
//   GET      /events   the event stream (text/event-stream); HEAD gives its headers only
//   OPTIONS  any of them: the CORS preflight of an allowed origin, or the Allow header
// A query string is ignored. Another path: 404; another method: 405 with Allow. A request from
// an origin the CORS policy refuses: 403.

#include <functional>
#include <string>
#include <string_view>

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
};

struct ServedContent {
    std::function<std::string()> weightJson;
    std::string_view statusPage;
};

HttpReply routeRequest(const HttpRequestView& request, const CorsPolicy& cors,
                       const ServedContent& content);

}  // namespace tolvek
