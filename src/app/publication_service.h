#pragma once
// A publisher beside the weight file, with a thread of its own: the HTTP service of --serve
// (and the next one, e.g. a message broker). main() lists the makers of the publishers this
// build has; the program core starts each from the options, lists their listeners after the
// change log's and hands that list to the publishing stage, and says where each is reached.
// A maker returns none when the options do not ask for its publisher, and raises a Failure
// naming the call when it cannot start.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "scale/scale_commands.h"
#include "weight/publication_listener.h"

namespace tolvek {

class PublicationService {
  public:
    virtual ~PublicationService() = default;
    virtual PublicationListener& listener() = 0;
    // What the program says once it has started, e.g. "serving http://127.0.0.1:8123/".
    virtual std::string startedText() const = 0;
};

// `commands` (null for none) takes the tare and zero its clients ask for; it outlives the
// publisher.
using PublicationServiceMaker =
    std::function<std::unique_ptr<PublicationService>(const Options&, ScaleCommandRequests*)>;
using PublicationServiceMakers = std::vector<PublicationServiceMaker>;

}  // namespace tolvek
