#include "serve/http_routes.h"

namespace tolvek {
namespace {

constexpr char kAllowedMethods[] = "GET, HEAD, OPTIONS";

enum class Resource { None, StatusPage, Weight, Events };

Resource resourceAt(std::string_view target) {
    const std::string_view path = target.substr(0, target.find('?'));
    if (path == "/") {
        return Resource::StatusPage;
    }
    if (path == "/weight") {
        return Resource::Weight;
    }
    if (path == "/events") {
        return Resource::Events;
    }
    return Resource::None;
}

void addCommonHeaders(HttpReply& reply, OriginVerdict verdict, const HttpRequestView& request) {
    reply.add("Cache-Control", "no-store");
    reply.add("X-Content-Type-Options", "nosniff");
    if (verdict == OriginVerdict::Allowed) {
        reply.add("Access-Control-Allow-Origin", std::string(*request.origin));
    }
    reply.add("Vary", "Origin");
}

HttpReply preflight(const HttpRequestView& request, OriginVerdict verdict) {
    HttpReply reply;
    reply.status = 204;
    reply.add("Allow", kAllowedMethods);
    addCommonHeaders(reply, verdict, request);
    if (verdict == OriginVerdict::Allowed) {
        reply.add("Access-Control-Allow-Methods", "GET, HEAD");
        if (!request.preflightHeaders.empty()) {
            // Headers change nothing here (the service is read-only): those asked for pass.
            reply.add("Access-Control-Allow-Headers", std::string(request.preflightHeaders));
        }
        reply.add("Access-Control-Max-Age", "600");
    }
    return reply;
}

}  // namespace

HttpReply routeRequest(const HttpRequestView& request, const CorsPolicy& cors,
                       const ServedContent& content) {
    const Resource resource = resourceAt(request.target);
    if (resource == Resource::None) {
        return errorReply(404, "no such resource; try /, /weight or /events");
    }
    const bool get = request.method == "GET" || request.method == "HEAD";
    if (!get && request.method != "OPTIONS") {
        HttpReply reply = errorReply(405,
                                     "the service is read-only; it takes GET, HEAD and "
                                     "OPTIONS");
        reply.add("Allow", kAllowedMethods);
        return reply;
    }
    const OriginVerdict verdict = cors.judge(request.origin, request.host);
    if (verdict == OriginVerdict::ForeignHost) {
        HttpReply reply = errorReply(403,
                                     "this service answers to localhost and 127.0.0.1 "
                                     "only");
        return reply;
    }
    if (verdict == OriginVerdict::Refused) {
        HttpReply reply = errorReply(403,
                                     "this origin may not read the service (see "
                                     "--allow-origin)");
        reply.add("Vary", "Origin");
        return reply;
    }
    if (!get) {
        return preflight(request, verdict);
    }

    HttpReply reply;
    addCommonHeaders(reply, verdict, request);
    switch (resource) {
        case Resource::StatusPage:
            reply.add("Content-Type", "text/html; charset=utf-8");
            // Everything the page needs is inside it; it reaches only its own service.
            reply.add("Content-Security-Policy",
                      "default-src 'none'; script-src 'unsafe-inline'; style-src "
                      "'unsafe-inline'; connect-src 'self'");
            reply.body = std::string(content.statusPage);
            break;
        case Resource::Weight:
            reply.add("Content-Type", "application/json");
            reply.body = content.weightJson() + "\n";
            break;
        case Resource::Events:
            reply.add("Content-Type", "text/event-stream; charset=utf-8");
            reply.add("X-Accel-Buffering", "no");  // proxies pass each event on at once
            reply.eventStream = true;              // for HEAD: its headers, then the close
            break;
        case Resource::None:
            break;
    }
    return reply;
}

}  // namespace tolvek
