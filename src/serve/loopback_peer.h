#pragma once
// Whether a connection's peer is on this computer's loopback: 127.x.x.x, ::1, or 127.x.x.x
// as an IPv4-mapped IPv6 address (::ffff:127.0.0.1), which a dual-stack listener on [::]
// sees for an IPv4 client. Only such a peer may command the scale without an Origin header.

#include <boost/asio/ip/address.hpp>

namespace tolvek {

inline bool isLoopbackPeer(const boost::asio::ip::address& peer) {
    if (peer.is_v6() && peer.to_v6().is_v4_mapped()) {
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, peer.to_v6())
            .is_loopback();
    }
    return peer.is_loopback();
}

}  // namespace tolvek
