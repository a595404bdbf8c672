#pragma once
// The weight file's saves under the publishing options: which statuses are saved
// (--stable-only leaves out status M, a weight in motion, so that the file keeps the last
// stable weight or dash text), and the listeners each save is told to (the change log of --log,
// the HTTP service of --serve, ...).
//
// wanted:      whether a publication with `status` that saves is saved under the options
// save:        makes `content` the weight file's whole content, then tells every listener in
//              order; a failed save raises its failure as the publishing stage always has, and
//              tells none
// commandSent: a command went to the scale: every listener is told (the change log writes a
//              line for it)

#include <string>
#include <string_view>
#include <vector>

#include "base/text_files.h"
#include "weight/publication_listener.h"

namespace tolvek {

// The listeners of the publishing stage, told in this order; each must outlive the saves.
using PublicationListeners = std::vector<PublicationListener*>;

class WeightSaves {
  public:
    WeightSaves(const TextFiles& files, std::string weightPath, bool stableOnly,
                PublicationListeners listeners);

    bool wanted(char status) const { return !(stableOnly_ && status == 'M'); }
    void save(char status, std::string_view content);
    void commandSent(char status);
    const PublicationListeners& listeners() const { return listeners_; }

  private:
    const TextFiles& files_;
    std::string weightPath_;
    bool stableOnly_;
    PublicationListeners listeners_;
};

}  // namespace tolvek
