/*
 * Clamps the configured connection count to what the descriptor limit leaves.
 */
#include "serve/connection_budget.h"

#include <algorithm>

namespace tolvek {

std::size_t connectionBudget(std::size_t configured, std::optional<std::size_t> descriptorLimit) {
    if (!descriptorLimit) {
        return configured;
    }
    const std::size_t limit = *descriptorLimit;
    // A limit of 1024 leaves 896; 256 gives 128, 200 gives 100.
    const std::size_t room =
        limit > 2 * kReservedDescriptors ? limit - kReservedDescriptors : limit / 2;
    return std::max<std::size_t>(1, std::min(configured, room));
}

}  // namespace tolvek
