#pragma once
// One client of an MQTT broker (MQTT 3.1.1, through libmosquitto), kept connected by a thread of
// its own: it connects, runs the connection, and after any failure or refusal tries again
// after a wait that doubles from `firstRetry` up to `lastRetry` (back to the first once a
// connection was accepted). A host that cannot be looked up, a broker that is down, one that
// refuses the login or one that never answers (dropped after the keep-alive) all end the same
// way: a wait, then another try. Nothing here ever stops trying but the destructor or finish().
//
// The events come on the session's thread, in the order they happen:
//   connected      the broker accepted the connection (the subscriptions are asked for
//                  before it is called)
//   refused        the broker answered the connection with a refusal (its text)
//   disconnected   a connection attempt or the connection ended; `cause` is the failure's
//                  text naming the call, empty for a refusal already told
//   delivered      the broker took a QoS 1 message: publish()'s number for it
//   received       a message on a subscribed topic
// They must return at once and not throw.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "broker/broker_address.h"
#include "broker/broker_failure.h"

struct mosquitto;

namespace tolvek {

struct BrokerLogin {
    BrokerAddress address;
    std::string password;  // empty: none (a user alone logs in without one)
    std::string clientId;
    // Published by the broker when the connection drops without a goodbye; retained, QoS 1.
    std::string willTopic;
    std::string willPayload;
    std::vector<std::string> subscriptions;  // QoS 1, asked for on every connection
    // For mqtts://: the folder of the certificates the broker's must chain to (hashed, as
    // OpenSSL reads a folder); empty where the library has no TLS.
    std::string certificateFolder;
    int keepAliveSeconds = 10;
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds lastRetry{30000};
};

class BrokerEvents {
  public:
    virtual ~BrokerEvents() = default;
    virtual void connected() noexcept = 0;
    virtual void refused(const std::string& reason) noexcept = 0;
    virtual void disconnected(const std::string& cause) noexcept = 0;
    virtual void delivered(int messageId) noexcept = 0;
    virtual void received(std::string_view topic, std::string_view payload,
                          bool retained) noexcept = 0;
};

class BrokerSession {
  public:
    // Loads the library (broker/mosquitto_library.h) at the first session, sets the client up
    // and starts its thread; a BrokerFailure names the call that failed (dlopen where the
    // library is missing, mosquitto_tls_set for mqtts:// where it has no TLS, say). `events`
    // outlives the session.
    BrokerSession(const BrokerLogin& login, BrokerEvents& events);
    // finish() with no wait, unless it ran.
    ~BrokerSession();
    BrokerSession(const BrokerSession&) = delete;
    BrokerSession& operator=(const BrokerSession&) = delete;

    // Hands a QoS 1 message to the session's thread (without a connection, the library keeps it
    // for the next one and sends it first); its number, or none when the library refused it.
    // Any thread.
    std::optional<int> publish(const std::string& topic, std::string_view payload, bool retain);

    // Says goodbye to the broker (the will is then not published), waits at most `wait` for
    // that to go out, and stops the thread.
    void finish(std::chrono::milliseconds wait);

  private:
    struct Running;
    std::unique_ptr<Running> running_;
};

}  // namespace tolvek
