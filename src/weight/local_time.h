#pragma once
// The wall clock as the change log writes it: the local date and time to the millisecond and
// the local offset from UTC at that moment.
//
// localTimeAt:  `when` in the local time zone (the C library's, set by TZ or the system).
// localTimeNow: localTimeAt the system clock's now.

#include <chrono>

namespace tolvek {

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int utcOffsetMinutes = 0;  // local time minus UTC: +60 for UTC+01:00
    bool operator==(const LocalTime&) const = default;
};

LocalTime localTimeAt(std::chrono::system_clock::time_point when);
LocalTime localTimeNow();

}  // namespace tolvek
