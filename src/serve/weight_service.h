#pragma once
// The HTTP service of --serve: the last publication as JSON (GET /weight), a live event
// stream (GET /events), a status page (GET /), for web pages that cannot open the weight file;
// and the scale's tare and zero (POST /tare, /zero), handed to the settings' commands.
//
// The constructor resolves the host, binds and listens, then starts the service's own I/O
// thread; a failure there leaves as a ServeFailure naming the call ("resolve", "bind",
// "listen"), before anything else has started. The listener it hands out is what the
// publishing stage tells; its calls only copy a small value under a lock and post a wake-up,
// so the tick never waits for the service. The destructor stops the thread, closes every
// connection and joins; the listener must not be used after it.
//
// Nothing here includes Asio.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/publication_service.h"
#include "base/failure.h"
#include "scale/scale_commands.h"
#include "serve/http_limits.h"
#include "weight/publication_listener.h"
#include "weight/publisher_states.h"

namespace tolvek {

struct ServiceSettings {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    std::vector<std::string> allowedOrigins;
    HttpLimits limits;
    // Tare and zero, asked for on the service's thread (the call only queues); none: 409.
    ScaleCommandRequests* commands = nullptr;
    // The other publishers' fields, added to every document; none: none added.
    const PublisherStates* states = nullptr;
    std::string version = TOLVEK_VERSION;
};

// "Cannot serve HTTP on 127.0.0.1:8123 (bind: Address already in use)"
class ServeFailure : public Failure {
  public:
    ServeFailure(std::string message, std::string call)
        : Failure("EServeError", std::move(message), std::move(call)) {}
};

class WeightService final : public PublicationService {
  public:
    explicit WeightService(ServiceSettings settings);
    ~WeightService() override;
    WeightService(const WeightService&) = delete;
    WeightService& operator=(const WeightService&) = delete;

    PublicationListener& listener() override;
    // The port it listens on (the one picked, when 0 was asked for).
    std::uint16_t port() const;
    // The status page's address, e.g. "http://127.0.0.1:8123/".
    std::string pageAddress() const;
    std::string startedText() const override { return "serving " + pageAddress(); }

    std::size_t openConnections() const;
    std::size_t openStreams() const;

  private:
    struct Running;
    std::unique_ptr<Running> running_;
};

// The service the options ask for, started; none without --serve. `commands` (null for
// none: every POST /tare and /zero is answered 409) must outlive the service.
std::unique_ptr<WeightService> weightServiceFor(const ServeOptions& options,
                                                ScaleCommandRequests* commands = nullptr,
                                                const PublisherStates* states = nullptr);

// The same as a maker of the program's publishers (app/publication_service.h).
std::unique_ptr<PublicationService> startWeightService(const PublisherContext& context);

}  // namespace tolvek
