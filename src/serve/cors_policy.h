#pragma once
// Which web pages may read the service (CORS), and who may command the scale (below). A
// request without an Origin header (curl, a program, a page of the service itself fetching by
// GET) and one whose Origin is the service's own address are served as they are. A request from
// an origin given with --allow-origin is served with Access-Control-Allow-Origin naming that
// origin (and Vary: Origin). A request from any other origin is refused with 403: the browser
// would keep the answer from the page anyway, and the refusal says so plainly.
//
// A service that listens on a loopback address answers only requests whose Host names it as
// localhost, 127.x.x.x or [::1] (ForeignHost otherwise): a web page of another name whose
// name was pointed at 127.0.0.1 (DNS rebinding) is same-origin to the browser and sends no
// Origin, and is refused by its Host.
//
// Commanding the scale (tare, zero) asks for more than reading: a request without an Origin
// must come from a peer on the loopback (a program on this computer; a program on another
// machine needs an allowed origin), and one with an Origin must be the service's own or an
// allowed one. A page of another site that posts a form sends its own Origin and is refused.

#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

enum class OriginVerdict { NoOrigin, SameOrigin, Allowed, Refused, ForeignHost };

class CorsPolicy {
  public:
    explicit CorsPolicy(std::vector<std::string> allowedOrigins, bool loopbackOnly = false)
        : allowed_(std::move(allowedOrigins)), loopbackOnly_(loopbackOnly) {}

    // `origin`: the request's Origin header, null when absent; `host`: its Host header.
    OriginVerdict judge(const std::string_view* origin, std::string_view host) const;

  private:
    std::vector<std::string> allowed_;
    bool loopbackOnly_;
};

// Whether a request judged `verdict`, from a peer on the loopback or not, may command the scale:
// from another machine only a page of an origin given with --allow-origin may (the service's
// own origin is not enough there: a name pointed at this machine would be "same origin").
bool mayCommandScale(OriginVerdict verdict, bool peerLoopback);

}  // namespace tolvek
