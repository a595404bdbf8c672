/*
 * Decides the answer to one request in a fixed order: the resource, the method, the origin and,
 * for a command, the right to give it. A step that fails returns its own error reply, so the later
 * steps can rely on the earlier ones. Readings are built at the end from ServedContent, while a
 * command is handed to its sink and answered by commandReply. Nothing is remembered between
 * requests.
 */
#include "serve/http_routes.h"

namespace tolvek {
namespace {

constexpr char kReadMethods[] = "GET, HEAD, OPTIONS";
constexpr char kCommandMethods[] = "POST, OPTIONS";

enum class Resource { None, StatusPage, Weight, Events, Tare, Zero };

Resource resourceAt(std::string_view target) {
    // Without a '?', find gives npos and substr keeps the whole target, so "/weight" and
    // "/weight?x=1" both match. The match is exact: "/weight/" is None.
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
    if (path == "/tare") {
        return Resource::Tare;
    }
    if (path == "/zero") {
        return Resource::Zero;
    }
    return Resource::None;
}

// A new command must be added here and to the choice between Tare and Zero in routeRequest;
// otherwise it would be treated as a reading.
bool commandsTheScale(Resource resource) {
    return resource == Resource::Tare || resource == Resource::Zero;
}

// Access-Control-Allow-Origin for an allowed origin, so that its page may read the answer.
void addCorsHeaders(HttpReply& reply, OriginVerdict verdict, const HttpRequestView& request) {
    // request.origin is dereferenced here, so Allowed must be given only to a request that has an
    // Origin.
    if (verdict == OriginVerdict::Allowed) {
        reply.add("Access-Control-Allow-Origin", std::string(*request.origin));
    }
    // Added whatever the verdict: the reply differs by Origin, so a cache must not give one
    // origin's reply to another.
    reply.add("Vary", "Origin");
}

// Not for error replies: errorReply has already added Cache-Control, which would then appear
// twice. They take addCorsHeaders alone.
void addCommonHeaders(HttpReply& reply, OriginVerdict verdict, const HttpRequestView& request) {
    reply.add("Cache-Control", "no-store");
    reply.add("X-Content-Type-Options", "nosniff");
    addCorsHeaders(reply, verdict, request);
}

HttpReply preflight(const HttpRequestView& request, OriginVerdict verdict, bool command) {
    HttpReply reply;
    reply.status = 204;
    reply.add("Allow", command ? kCommandMethods : kReadMethods);
    addCommonHeaders(reply, verdict, request);
    // Allow, above, answers a plain OPTIONS request; the permissions below are only for a page of
    // an allowed origin.
    if (verdict == OriginVerdict::Allowed) {
        reply.add("Access-Control-Allow-Methods", command ? "POST" : "GET, HEAD");
        if (!request.preflightHeaders.empty()) {
            // No request header changes what the service does: those asked for pass.
            reply.add("Access-Control-Allow-Headers", std::string(request.preflightHeaders));
        }
        // The browser may reuse this answer for 600 seconds before it asks again.
        reply.add("Access-Control-Max-Age", "600");
    }
    return reply;
}

HttpReply commandReply(const HttpRequestView& request, OriginVerdict verdict, ScaleCommand command,
                       ScaleCommandRequests* commands) {
    const std::string name(scaleCommandName(command));
    const CommandAnswer answer =
        commands == nullptr ? CommandAnswer::NotAvailable : commands->request(command);
    // NotAvailable becomes 409, and an answer that is neither that nor Queued becomes 503. The
    // CORS headers go on these errors too, so that an allowed page can read why its command
    // failed.
    if (answer != CommandAnswer::Queued) {
        HttpReply reply = answer == CommandAnswer::NotAvailable
                              ? errorReply(409, "this scale profile has no " + name + " command")
                              : errorReply(503, "the scale's port is not open; nothing was sent");
        addCorsHeaders(reply, verdict, request);
        return reply;
    }
    HttpReply reply;
    reply.status = 202;
    addCommonHeaders(reply, verdict, request);
    reply.add("Content-Type", "application/json");
    // The name goes into the JSON unescaped, so a command's name must hold no quote, backslash or
    // control character.
    reply.body = "{\"command\":\"" + name + "\",\"accepted\":true}\n";
    return reply;
}

}  // namespace

HttpReply routeRequest(const HttpRequestView& request, const CorsPolicy& cors,
                       const ServedContent& content) {
    const Resource resource = resourceAt(request.target);
    if (resource == Resource::None) {
        return errorReply(404, "no such resource; try /, /weight or /events");
    }
    const bool command = commandsTheScale(resource);
    // Methods are compared exactly as they stand; "get" matches none of them and ends in a 405.
    const bool options = request.method == "OPTIONS";
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    if (command && !post && !options) {
        HttpReply reply = errorReply(405, "this command takes POST (and OPTIONS)");
        reply.add("Allow", kCommandMethods);
        return reply;
    }
    if (!command && !get && !options) {
        HttpReply reply = errorReply(405,
                                     "the service is read-only; it takes GET, HEAD and "
                                     "OPTIONS");
        reply.add("Allow", kReadMethods);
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
        // errorReply adds no Vary, and this refusal depends on the Origin as much as an allowed
        // reply does.
        reply.add("Vary", "Origin");
        return reply;
    }
    // Answered before mayCommandScale is asked: OPTIONS on /tare sends nothing to the scale, so it
    // does not need the right to command it.
    if (options) {
        return preflight(request, verdict, command);
    }
    if (command) {
        if (!mayCommandScale(verdict, request.peerLoopback)) {
            return errorReply(403,
                              "only this computer, or a page of an allowed origin, may "
                              "command the scale (see --allow-origin)");
        }
        return commandReply(request, verdict,
                            resource == Resource::Tare ? ScaleCommand::Tare : ScaleCommand::Zero,
                            content.commands);
    }

    // HEAD builds the same reply as GET, body included. The body is left out only in replyText,
    // after its length has been counted.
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
        // These returned above. Naming them instead of writing a default lets the compiler warn
        // when a new Resource is not handled here.
        case Resource::None:
        case Resource::Tare:
        case Resource::Zero:
            break;
    }
    return reply;
}

}  // namespace tolvek
