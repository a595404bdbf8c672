#include "serve/cors_policy.h"

#include <algorithm>

namespace tolvek {

OriginVerdict CorsPolicy::judge(const std::string_view* origin, std::string_view host) const {
    if (origin == nullptr) {
        return OriginVerdict::NoOrigin;
    }
    if (!host.empty() && *origin == "http://" + std::string(host)) {
        return OriginVerdict::SameOrigin;
    }
    // Origins are compared as browsers send them: scheme and host in lower case.
    const bool listed = std::any_of(allowed_.begin(), allowed_.end(), [origin](const auto& a) {
        return a.size() == origin->size() &&
               std::equal(a.begin(), a.end(), origin->begin(), [](char x, char y) {
                   const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
                   return lower(x) == lower(y);
               });
    });
    return listed ? OriginVerdict::Allowed : OriginVerdict::Refused;
}

}  // namespace tolvek
