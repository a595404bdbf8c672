#include "serve/connection_system.h"

namespace tolvek {
namespace {

// Small, so that little waits in the system for a client that has stopped reading.
constexpr int kSendBufferBytes = 8 * 1024;

}  // namespace

std::optional<std::size_t> descriptorLimit() {
    return std::nullopt;
}

void prepareConnectionSocket(boost::asio::ip::tcp::socket& socket) {
    boost::system::error_code ignored;
    socket.set_option(boost::asio::socket_base::send_buffer_size(kSendBufferBytes), ignored);
}

std::optional<std::size_t> unsentBytes(boost::asio::ip::tcp::socket&) {
    return std::nullopt;
}

}  // namespace tolvek
