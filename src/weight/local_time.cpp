#include "weight/local_time.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace tolvek {
namespace {

// Seconds from 1970-01-01 00:00 to the broken-down time, as if it were UTC: the difference
// of two such counts for one moment is the local offset, exactly, on every C library.
long long secondsAsIfUtc(const std::tm& fields) {
    const std::chrono::year_month_day date{
        std::chrono::year{fields.tm_year + 1900},
        std::chrono::month{static_cast<unsigned>(fields.tm_mon + 1)},
        std::chrono::day{static_cast<unsigned>(fields.tm_mday)}};
    const long long days = std::chrono::sys_days{date}.time_since_epoch().count();
    return days * 86400 + fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
}

}  // namespace

LocalTime localTimeAt(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const time_point<system_clock, seconds> whole = floor<seconds>(when);
    const std::time_t moment = system_clock::to_time_t(whole);
    // The C library's results are shared by every thread (the change log on the ticks' thread,
    // the HTTP service on its own): each is copied out under one lock.
    static std::mutex sharedResults;
    std::tm local{};
    std::tm utc{};
    {
        const std::lock_guard<std::mutex> lock(sharedResults);
        local = *std::localtime(&moment);
        utc = *std::gmtime(&moment);
    }
    LocalTime result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    result.millisecond = static_cast<int>(duration_cast<milliseconds>(when - whole).count());
    result.utcOffsetMinutes = static_cast<int>((secondsAsIfUtc(local) - secondsAsIfUtc(utc)) / 60);
    return result;
}

LocalTime localTimeNow() {
    return localTimeAt(std::chrono::system_clock::now());
}

}  // namespace tolvek
