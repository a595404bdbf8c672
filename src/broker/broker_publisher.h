#pragma once
// The MQTT publisher of --mqtt: every save of the weight file as one retained QoS 1 message on
// PREFIX/weight (the JSON of GET /weight, weight/weight_json.h), and the program's presence on
// PREFIX/status: "online" (retained) on each connection, "offline" as the will the broker
// publishes when the connection drops, and on a clean end.
//
// The tick's side is the publication board: a copy under a lock and a wake-up, nothing more.
// A thread of the publisher's own sends what the board holds while the broker is connected,
// one message per publication, oldest first, at most kMostInFlight waiting for the broker's
// acknowledgement. While the broker is away nothing queues beyond the board's ring: on each
// connection the current state is published again, and the publications it superseded are
// dropped and counted ("brokerDropped"). The connection's state is shown to the other
// publishers' documents as "broker": "connecting", "connected" or "refused".
//
// Each cause of trouble is told once on the notes, with the library's text and the call that
// failed, until a connection is accepted again. With `commands`, PREFIX/command takes "tare",
// "zero" and "request" (a retained one is ignored: it would come again with every connection);
// anything else is ignored and told once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/publication_service.h"
#include "broker/broker_address.h"
#include "scale/scale_commands.h"
#include "weight/publisher_states.h"

namespace tolvek {

struct BrokerSettings {
    BrokerAddress address;
    std::string password;  // empty: none
    std::string clientId;
    // For mqtts://: the certificates trusted (broker/broker_system.h); empty: TLS refused.
    std::string certificateFolder;
    ScaleCommandRequests* commands = nullptr;  // none: PREFIX/command is not read
    PublisherStates* states = nullptr;         // none: the state is shown nowhere
    std::function<void(const std::string&)> note;
    std::string version = TOLVEK_VERSION;
    int keepAliveSeconds = 10;
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds lastRetry{30000};
    // How long a clean end waits for "offline" to be taken, then for the goodbye to go out.
    std::chrono::milliseconds endWait{1000};
};

class BrokerPublisher final : public PublicationService {
  public:
    // Starts connecting; a BrokerFailure when the client cannot be set up.
    explicit BrokerPublisher(BrokerSettings settings);
    ~BrokerPublisher() override;
    BrokerPublisher(const BrokerPublisher&) = delete;
    BrokerPublisher& operator=(const BrokerPublisher&) = delete;

    PublicationListener& listener() override;
    // "publishing to mqtt://broker:1883/shop/scale1 as tolvek1s-till-0123456789abcdef"
    std::string startedText() const override;

    // Publications superseded before they could be sent.
    std::uint64_t dropped() const;

    static constexpr int kMostInFlight = 10;

  private:
    class Running;
    std::unique_ptr<Running> running_;
};

// The publisher the options ask for, started; none without --mqtt. The password comes from
// --mqtt-password-file (a BrokerFailure naming the call when it cannot be read).
std::unique_ptr<PublicationService> startBrokerPublisher(const PublisherContext& context);

}  // namespace tolvek
