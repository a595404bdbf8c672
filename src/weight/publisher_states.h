#pragma once
// What one publisher shows of itself in the others' documents: the broker's connection state
// ("broker": "connected") in GET /weight's JSON, say. Each publisher sets its own fields from
// its own thread; a document reads them all when it is made. Fields keep the order in which
// they were first set; none are set unless a publisher that has them runs, so without one the
// documents are as they always were.

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvek {

// A field's name and its value as JSON text ("\"connected\"", "3").
using PublisherField = std::pair<std::string, std::string>;

class PublisherStates {
  public:
    void set(std::string_view name, std::string jsonValue);
    std::vector<PublisherField> fields() const;

  private:
    mutable std::mutex mutex_;
    std::vector<PublisherField> fields_;
};

}  // namespace tolvek
