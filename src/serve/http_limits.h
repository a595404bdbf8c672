#pragma once
// The bounds the HTTP service holds every client to, so that no client, however slow, broken
// or hostile, can make it hold more than a fixed amount of memory or delay another client.
//
// headerBytes:      a request's line and headers together; past it: 431, then the close
// bodyBytes:        a request's body (the service uses none: a small one is read and
//                   dropped); past it: 413, then the close
// connections:      open connections, event streams included (at most what the descriptor
//                   limit leaves, connection_budget.h); at the limit a new one takes the place
//                   of the oldest still without a whole request header, or waits in the backlog
// requestTimeout:   a request must have come whole within this from the connection's start or
//                   the end of the previous response; else the connection closes
// writeTimeout:     a connection whose client has taken nothing within this while something
//                   waited for it, the system's send queue included, is closed
// writeBufferBytes: what may wait to be sent to one connection, ours and the system's; a client
//                   that lets more pile up (a stalled event stream) is dropped
// keepAliveInterval: how often an event stream gets a comment line, so that proxies keep it
// retryMilliseconds: the reconnection time event streams tell browsers (retry:)

#include <chrono>
#include <cstddef>

namespace tolvek {

struct HttpLimits {
    std::size_t headerBytes = 8 * 1024;
    std::size_t bodyBytes = 1024;
    std::size_t connections = 256;
    std::chrono::milliseconds requestTimeout{10'000};
    std::chrono::milliseconds writeTimeout{10'000};
    std::size_t writeBufferBytes = 64 * 1024;
    std::chrono::milliseconds keepAliveInterval{15'000};
    int retryMilliseconds = 3000;
};

}  // namespace tolvek
