/*
 * Asks the kernel for the descriptor limit and a socket's unsent bytes; a failed call yields none.
 */
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include "serve/connection_system.h"

namespace tolvek {

std::optional<std::size_t> descriptorLimit() {
    rlimit limit{};
    // An unlimited soft limit leaves the configured count uncut.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

void prepareConnectionSocket(boost::asio::ip::tcp::socket&) {}

std::optional<std::size_t> unsentBytes(boost::asio::ip::tcp::socket& socket) {
    int queued = 0;
    // On none, HttpConnection assumes 0 bytes held, so everything handed over counts as delivered.
    if (::ioctl(socket.native_handle(), SIOCOUTQ, &queued) != 0 || queued < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(queued);
}

}  // namespace tolvek
