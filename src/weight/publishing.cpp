// Placeholder until weight publishing is built: nothing is published.
#include "weight/publishing.h"

namespace tolvek {

void publishingStage(std::string_view, TMemo&, const std::string&) {}

void weightFileCheck(const std::string&) {}

}  // namespace tolvek
