#pragma once
// How many connections the HTTP service may hold open: the configured count, but never so many
// that the program's own files, port, log, raise channel and broker connection could find no
// descriptor left. A reserve of the process's descriptor limit is kept for them; a limit too
// small to leave the reserve and as much again gives the service half of it.

#include <cstddef>
#include <optional>

namespace tolvek {

inline constexpr std::size_t kReservedDescriptors = 128;

// `descriptorLimit`: none where the system has no small limit (the configured count holds).
std::size_t connectionBudget(std::size_t configured, std::optional<std::size_t> descriptorLimit);

}  // namespace tolvek
