/*
 * Does nothing, so that listen needs no platform check.
 */
#include "serve/listen_socket.h"

namespace tolvek {

void prepareListenSocket(boost::asio::ip::tcp::acceptor&) {}

}  // namespace tolvek
