#pragma once
// A service that reads the publications beside the program: the HTTP service of --serve. The
// platform starts it from the options; the publishing stage tells its listener of each
// publication, and the program writes where it is reached once it has started.

#include <string>

#include "weight/publication_listener.h"

namespace tolvek {

class PublicationService {
  public:
    virtual ~PublicationService() = default;
    virtual PublicationListener& listener() = 0;
    // The status page's address, e.g. "http://127.0.0.1:8123/".
    virtual std::string pageAddress() const = 0;
};

}  // namespace tolvek
