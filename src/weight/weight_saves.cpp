#include "weight/weight_saves.h"

#include <chrono>
#include <utility>

#include "weight/publishing.h"
#include "weight/scale_frame.h"

namespace tolvek {

WeightSaves::WeightSaves(const TextFiles& files, std::string weightPath, bool stableOnly,
                         std::unique_ptr<ChangeLog> log, PublicationListener* listener)
    : files_(files),
      weightPath_(std::move(weightPath)),
      stableOnly_(stableOnly),
      log_(std::move(log)),
      listener_(listener) {}

void WeightSaves::save(char status, std::string_view content) {
    saveWeight(files_, weightPath_, content);
    if (log_ != nullptr) {
        log_->saved(status, content);
    }
    if (listener_ != nullptr) {
        listener_->published(PublishedWeight{status, content, showsWeight(status),
                                             std::chrono::system_clock::now()});
    }
}

}  // namespace tolvek
