#pragma once
// Keeps the settings file's current reading. It is read again only when its modification time
// or size changed since the last reading, so a tick costs one look at the file's stamp.
//
// Like the port configuration file, it may be caught while another program rewrites it in
// place: a reading that finds it empty right after one that found settings keeps the settings
// it had, once; if the next reading still finds it empty, that is the answer. A file changed
// while it was being read is read again at the next refresh. A file that cannot be read keeps
// the last reading and says why. No file: no settings, everything as without one.
//
// Only the [port] section changes a running program; once holdOptionsAsStarted() has been
// called, a reading whose program options differ from those says, for each, that it changes
// at the next start.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/text_files.h"
#include "settings/settings_file.h"

namespace tolvek {

class SettingsFileReader {
  public:
    SettingsFileReader(const TextFiles& files, std::string path)
        : files_(&files), path_(std::move(path)) {}

    // Reads the file again when it changed; true when the reading is a new one.
    bool refresh();
    const SettingsFile& current() const { return current_; }
    const std::string& path() const { return path_; }

    // The program options of the current reading are those the program started with.
    void holdOptionsAsStarted();

    // What the readings say that was not said before: each malformed line (file, line number,
    // key), each failure to read and each option that changes at the next start, once for as
    // long as its cause lasts.
    std::vector<std::string> takeNews();
    // All that the last reading says, one line each.
    std::vector<std::string> notes() const;

  private:
    void tellOnce(const std::string& cause, const std::string& text);
    void tellRestarts();

    const TextFiles* files_;
    std::string path_;
    std::optional<FileStamp> stamp_;
    bool readAgain_ = true;
    SettingsFile current_;
    std::optional<std::vector<OptionSetting>> started_;
    std::map<std::string, std::string> causes_;  // of the last reading, cause -> text
    std::set<std::string> causesTold_;           // of the reading before it, already said
    std::vector<std::string> news_;
};

}  // namespace tolvek
