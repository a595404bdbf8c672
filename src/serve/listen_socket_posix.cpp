/*
 * Turns on address reuse, which must be set before bind.
 */
#include "serve/listen_socket.h"

namespace tolvek {

void prepareListenSocket(boost::asio::ip::tcp::acceptor& acceptor) {
    acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true));
}

}  // namespace tolvek
