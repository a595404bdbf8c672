#pragma once
// Which web pages may read the service (CORS). A request without an Origin header (curl, a
// program, a page of the service itself fetching by GET) and one whose Origin is the service's
// own address are served as they are. A request from an origin given with --allow-origin is
// served with Access-Control-Allow-Origin naming that origin (and Vary: Origin). A request from
// any other origin is refused with 403: the browser would keep the answer from the page
// anyway, and the refusal says so plainly.
//
// A service that listens on a loopback address answers only requests whose Host names it as
// localhost, 127.x.x.x or [::1] (ForeignHost otherwise): a web page of another name whose
// name was pointed at 127.0.0.1 (DNS rebinding) is same-origin to the browser and sends no
// Origin, and is refused by its Host.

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

}  // namespace tolvek
