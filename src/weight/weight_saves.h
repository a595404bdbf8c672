#pragma once
// The weight file's saves under the publishing options: which statuses are saved
// (--stable-only leaves out status M, a weight in motion, so that the file keeps the last
// stable weight or dash text), and the change log each save feeds (--log).
//
// wanted: whether a publication with `status` that saves is saved under the options
// save:   makes `content` the weight file's whole content, then tells the change log and the
//         publication listener, if any; a failed save raises its failure as the publishing
//         stage always has, and tells neither

#include <memory>
#include <string>
#include <string_view>

#include "base/text_files.h"
#include "weight/change_log.h"
#include "weight/publication_listener.h"

namespace tolvek {

class WeightSaves {
  public:
    // `listener` (none when null) must outlive the saves.
    WeightSaves(const TextFiles& files, std::string weightPath, bool stableOnly,
                std::unique_ptr<ChangeLog> log, PublicationListener* listener = nullptr);

    bool wanted(char status) const { return !(stableOnly_ && status == 'M'); }
    void save(char status, std::string_view content);
    // A command went to the scale: the change log gets its line (T or Z).
    void commandSent(char status) {
        if (log_ != nullptr) {
            log_->commandSent(status);
        }
    }

  private:
    const TextFiles& files_;
    std::string weightPath_;
    bool stableOnly_;
    std::unique_ptr<ChangeLog> log_;
    PublicationListener* listener_;
};

}  // namespace tolvek
