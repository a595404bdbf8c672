#include "serve/cors_policy.h"

#include <algorithm>

#include "base/ascii_case.h"

namespace tolvek {
namespace {

// A Host header (port or not) that names this computer by a loopback name or address.
bool namesLoopback(std::string_view host) {
    if (host.empty()) {
        return true;  // no name given, so none to have been pointed here
    }
    if (host.front() == '[') {
        return host.substr(0, host.find(']') + 1) == "[::1]";
    }
    const std::string_view name = host.substr(0, host.find(':'));
    if (equalIgnoringAsciiCase(name, "localhost")) {
        return true;
    }
    return name.starts_with("127.") && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || c == '.';
           });
}

}  // namespace

OriginVerdict CorsPolicy::judge(const std::string_view* origin, std::string_view host) const {
    if (loopbackOnly_ && !namesLoopback(host)) {
        return OriginVerdict::ForeignHost;
    }
    if (origin == nullptr) {
        return OriginVerdict::NoOrigin;
    }
    if (!host.empty() && *origin == "http://" + std::string(host)) {
        return OriginVerdict::SameOrigin;
    }
    // Origins are compared as browsers send them: scheme and host in lower case.
    const bool listed = std::any_of(allowed_.begin(), allowed_.end(), [origin](const auto& a) {
        return equalIgnoringAsciiCase(a, *origin);
    });
    return listed ? OriginVerdict::Allowed : OriginVerdict::Refused;
}

bool mayCommandScale(OriginVerdict verdict, bool peerLoopback) {
    switch (verdict) {
        case OriginVerdict::NoOrigin:
        case OriginVerdict::SameOrigin:
            return peerLoopback;
        case OriginVerdict::Allowed:
            return true;
        case OriginVerdict::Refused:
        case OriginVerdict::ForeignHost:
            return false;
    }
    return false;
}

}  // namespace tolvek
