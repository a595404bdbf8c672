#pragma once
// What the HTTP service asks of the system about its connections, per system:
//
// descriptorLimit:         how many descriptors the process may hold open (the soft
//                          RLIMIT_NOFILE on POSIX); none where sockets draw on no such small
//                          count (Windows), or where it cannot be read or is unlimited
// prepareConnectionSocket: sets up an accepted socket; on Windows it gets a small send buffer,
//                          so that what the system holds for a client that stopped reading
//                          stays small and a stalled write shows soon
// unsentBytes:             what the system still holds for the peer, sent or not, until the
//                          peer acknowledges it (SIOCOUTQ on Linux); none where the system
//                          cannot tell (Windows), and then what it took counts as delivered

#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <optional>

namespace tolvek {

std::optional<std::size_t> descriptorLimit();
void prepareConnectionSocket(boost::asio::ip::tcp::socket& socket);
std::optional<std::size_t> unsentBytes(boost::asio::ip::tcp::socket& socket);

}  // namespace tolvek
