#pragma once
// A publisher beside the weight file, with a thread of its own: the HTTP service of --serve,
// the message broker of --mqtt. main() lists the makers of the publishers this build has; the
// program core starts each from the options, lists their listeners after the change log's
// and hands that list to the publishing stage, and says where each is reached. A maker
// returns none when the options do not ask for its publisher, and raises a Failure naming the
// call when it cannot start.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "scale/scale_commands.h"
#include "weight/publication_listener.h"
#include "weight/publisher_states.h"

namespace tolvek {

class PublicationService {
  public:
    virtual ~PublicationService() = default;
    virtual PublicationListener& listener() = 0;
    // What the program says once it has started, e.g. "serving http://127.0.0.1:8123/".
    virtual std::string startedText() const = 0;
};

// What a maker starts a publisher with; everything in it outlives the publisher.
struct PublisherContext {
    const Options& options;
    // Takes the commands its clients ask for (tare, zero, the request); null for none.
    ScaleCommandRequests* commands = nullptr;
    // Where publishers show their state to each other's documents.
    PublisherStates& states;
    // Names the folder's running copy (app/one_copy.h): a publisher's name for itself.
    std::uint64_t folderKey = 0;
    // Writes one line on standard error, "tolvek1s: " first; safe from any thread.
    std::function<void(const std::string&)> note;
};

using PublicationServiceMaker =
    std::function<std::unique_ptr<PublicationService>(const PublisherContext&)>;
using PublicationServiceMakers = std::vector<PublicationServiceMaker>;

}  // namespace tolvek
