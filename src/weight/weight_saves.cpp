#include "weight/weight_saves.h"

#include <utility>

#include "weight/publishing.h"

namespace tolvek {

WeightSaves::WeightSaves(const TextFiles& files, std::string weightPath, bool stableOnly,
                         std::unique_ptr<ChangeLog> log)
    : files_(files),
      weightPath_(std::move(weightPath)),
      stableOnly_(stableOnly),
      log_(std::move(log)) {}

void WeightSaves::save(char status, std::string_view content) {
    saveWeight(files_, weightPath_, content);
    if (log_ != nullptr) {
        log_->saved(status, content);
    }
}

}  // namespace tolvek
