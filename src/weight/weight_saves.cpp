/*
 * Writes the weight file and passes on what was saved, along with the commands sent, to the
 * listeners in their order. save does not look at stableOnly_, so a caller asks wanted first.
 */
#include "weight/weight_saves.h"

#include <chrono>
#include <utility>

#include "weight/publishing.h"
#include "weight/scale_frame.h"

namespace tolvek {

WeightSaves::WeightSaves(const TextFiles& files, std::string weightPath, bool stableOnly,
                         PublicationListeners listeners)
    : files_(files),
      weightPath_(std::move(weightPath)),
      stableOnly_(stableOnly),
      listeners_(std::move(listeners)) {}

void WeightSaves::save(char status, std::string_view content) {
    saveWeight(files_, weightPath_, content);
    // Built once, so the listeners are all given the same time for one save.
    const PublishedWeight publication{status, content, showsWeight(status),
                                      std::chrono::system_clock::now()};
    for (PublicationListener* listener : listeners_) {
        listener->published(publication);
    }
}

void WeightSaves::commandSent(char status) {
    for (PublicationListener* listener : listeners_) {
        listener->commandSent(status);
    }
}

}  // namespace tolvek
