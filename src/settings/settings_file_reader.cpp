/*
 * Rereads the settings file when its stamp changes and collects messages about what it found.
 * refresh() replaces the current reading, while tellOnce() records each cause and queues its text
 * as news if the reading before did not have that cause. takeNews() empties that queue; notes()
 * leaves the causes in place. Restart messages start only after holdOptionsAsStarted().
 */
#include "settings/settings_file_reader.h"

#include <algorithm>
#include <utility>

#include "base/failure.h"

namespace tolvek {
namespace {

std::set<std::string> keysOf(const std::map<std::string, std::string>& causes) {
    std::set<std::string> keys;
    for (const auto& [cause, text] : causes) {
        keys.insert(cause);
    }
    return keys;
}

}  // namespace

bool SettingsFileReader::refresh() {
    // Taken before reading, so that a write during the reading shows up as a different stamp
    // afterwards. readAgain_ starts true, which makes the first refresh go ahead even when there
    // is no file.
    const std::optional<FileStamp> stamp = files_->stamp(path_);
    if (!readAgain_ && stamp == stamp_) {
        return false;
    }
    stamp_ = stamp;
    readAgain_ = false;
    // Causes are rebuilt by each reading. One that disappears is forgotten, so it is told again if
    // it returns later.
    const std::map<std::string, std::string> before = std::exchange(causes_, {});
    causesTold_ = keysOf(before);
    SettingsFile reading;
    // Without a stamp the empty reading is taken at once; the second chance for an emptied file
    // applies only to a file that exists.
    if (stamp) {
        SettingsFileParser parser;
        try {
            files_->readInBlocks(path_, [&parser](std::string_view block) {
                parser.feed(block);
                return true;
            });
        } catch (const Failure& failure) {
            // The last reading stays: a settings file that cannot be read changes nothing.
            causes_ = before;
            tellOnce("read", path_ + " cannot be read: " + failure.what());
            return false;
        }
        reading = parser.finish();
        if (files_->stamp(path_) != stamp_) {
            readAgain_ = true;  // changed while it was read
        }
        if (!reading.hasText && current_.hasText) {
            // Perhaps caught emptied by a rewrite in place: the next refresh decides.
            readAgain_ = true;
            // Clearing the flag lets the next refresh accept an empty file, since this condition
            // can then no longer hold.
            current_.hasText = false;
            causes_ = before;
            return false;
        }
    }
    for (const SettingsProblem& problem : reading.problems) {
        // The cause leaves out the line number, so a bad line that merely moves is not news. The
        // line break keeps it distinct from causes such as "read" and "more".
        tellOnce(problem.key + "\n" + problem.text, problemText(path_, problem));
    }
    if (reading.problemsLeftOut > 0) {
        tellOnce("more", path_ + ": " + std::to_string(reading.problemsLeftOut) +
                             " more lines cannot be read");
    }
    const bool changed = !(reading == current_);
    current_ = std::move(reading);
    tellRestarts();
    return changed;
}

void SettingsFileReader::holdOptionsAsStarted() {
    // Even an empty list counts as started, so an option added later is reported.
    started_ = current_.options;
}

void SettingsFileReader::tellRestarts() {
    if (!started_) {
        return;
    }
    for (const OptionKey& key : optionKeys()) {
        const auto startedWith =
            std::find_if(started_->begin(), started_->end(),
                         [&key](const OptionSetting& o) { return o.key.key == key.key; });
        const OptionSetting* now = current_.option(key.key);
        const bool same = startedWith == started_->end()
                              ? now == nullptr
                              : now != nullptr && now->value == startedWith->value;
        if (!same) {
            const std::string name(key.key);
            // The new value is part of the cause: going from log=a to log=b is told again, while a
            // return to the starting value drops the cause.
            tellOnce("restart " + name + (now != nullptr ? "=" + now->value : ""),
                     path_ + ": " + name + " changes when Tolvek1s starts again");
        }
    }
}

void SettingsFileReader::tellOnce(const std::string& cause, const std::string& text) {
    causes_[cause] = text;
    if (causesTold_.count(cause) == 0) {
        news_.push_back(text);
    }
}

std::vector<std::string> SettingsFileReader::takeNews() {
    return std::exchange(news_, {});
}

std::vector<std::string> SettingsFileReader::notes() const {
    std::vector<std::string> texts;
    // The texts come out in the order of their causes, not of the file's lines.
    for (const auto& [cause, text] : causes_) {
        texts.push_back(text);
    }
    return texts;
}

}  // namespace tolvek
