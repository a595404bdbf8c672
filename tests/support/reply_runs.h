#pragma once
// Runs of the real program against the simulator playing recorded replies: the replies file
// the simulator plays, and what the program's change log must then show.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "scale/byte_escapes.h"
#include "support/recorded_replies.h"
#include "support/temp_dir.h"

namespace tolvek::test {

// The status and weight fields of each line of a change log, its header left out.
inline std::vector<std::string> loggedFields(const std::string& log) {
    std::vector<std::string> fields;
    std::istringstream lines(log);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t comma = line.find(',');
        if (comma != std::string::npos) {
            fields.push_back(line.substr(comma + 1));
        }
    }
    return fields;
}

// What the log shows for each of a profile's rows that saves, in order.
inline std::vector<std::string> expectedFields(const std::vector<RecordedReply>& rows) {
    std::vector<std::string> fields;
    for (const RecordedReply& row : rows) {
        const std::string saved = row.saved();
        if (!saved.empty()) {
            fields.push_back(std::string(1, row.status) + "," +
                             (saved.front() == ' ' ? '"' + saved + '"' : saved));
        }
    }
    return fields;
}

// Writes a profile's recorded replies to `path`, one to a line with escapes, for the
// simulator's --replies; returns the path.
inline std::string writeRepliesFile(const std::string& path,
                                    const std::vector<RecordedReply>& rows) {
    std::string lines;
    for (const RecordedReply& row : rows) {
        lines += escapedBytes(row.reply) + "\n";
    }
    writeBytes(path, lines);
    return path;
}

// Whether a change log's fields hold the rows that save, in order, one after the other (a
// streaming scale's first frame only ends a line: the rows may begin anywhere in its cycle).
inline bool holdsRows(const std::vector<std::string>& logged,
                      const std::vector<RecordedReply>& rows) {
    const std::vector<std::string> expected = expectedFields(rows);
    return std::search(logged.begin(), logged.end(), expected.begin(), expected.end()) !=
           logged.end();
}

// A row name for a test run per profile: "ask-SI" gives "ask_SI".
inline std::string profileRowName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

}  // namespace tolvek::test
