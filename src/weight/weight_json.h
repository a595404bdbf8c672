#pragma once
// The JSON document of GET /weight and of every event of /events: the last publication, the
// port as the last tick left it, and the program's version.
//
//   {"published":true,"sequence":3,"status":"E","text":"001250","isWeight":true,
//    "time":"2026-12-15T18:40:12.345-03:00","ageMs":120,"port":"COM1","portOpen":true,
//    "version":"1.0.0"}
//
// published: whether anything has been published in this run; before that, status, text,
//            time and ageMs are null, sequence is 0 and isWeight false
// sequence:  the publication's number in this run, 1 for the first
// status:    the status character saved (E M D F O), or "-" for the dash text of a silence
// text:      the weight file's content, its bytes read as Windows-1252
// time:      local time of the save, to the millisecond, with the offset from UTC
// ageMs:     milliseconds from the save to `now`
// port:      the configured port's name ("" before the first tick), portOpen whether it is open
// then the fields the program's other publishers show of themselves (weight/publisher_states.h),
// e.g. "broker":"connected" with --mqtt; none without them

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "weight/publication_board.h"
#include "weight/publisher_states.h"

namespace tolvek {

std::string weightJson(const std::optional<PublicationRecord>& publication, const PortRecord& port,
                       std::chrono::system_clock::time_point now, std::string_view version,
                       const std::vector<PublisherField>& publisherFields = {});

}  // namespace tolvek
