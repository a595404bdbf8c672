#pragma once
// The one thing the listening socket does differently per system: whether it reuses an
// address. On POSIX it does (SO_REUSEADDR), so that a restart can listen again at once while
// the previous run's closed connections linger in TIME_WAIT; a port that another program
// listens on is still refused. On Windows SO_REUSEADDR would let a second program take a
// port in use, so it stays off there.

#include <boost/asio/ip/tcp.hpp>

namespace tolvek {

void prepareListenSocket(boost::asio::ip::tcp::acceptor& acceptor);

}  // namespace tolvek
