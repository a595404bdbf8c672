#pragma once
// What the publishing stage tells each reader of its publications beyond the weight file (the
// change log of --log, the HTTP service of --serve; the program lists them in app/program.cpp).
// Every call comes from the thread that runs the ticks, must return at once (copy a small
// value, append a line, wake a thread of their own) and never throw: the tick is never held
// up by a listener.
//
// published:   the weight file now holds `saved`; status is the scale's status character that
//              was saved (E M D F O), or '-' for the dash text of a silence (--dash-after)
// portChecked: once the tick has opened the port (before what it publishes) and at the end of
//              every tick, however it ended: the configured port's name and whether the port
//              is open
// commandSent: tare (T) or zero (Z) went to the scale; nothing by default

#include <chrono>
#include <string_view>

namespace tolvek {

struct PublishedWeight {
    char status = '-';
    std::string_view saved;  // the weight file's whole content
    bool isWeight = false;   // status E, M, D or F: `saved` is a weight
    std::chrono::system_clock::time_point time;
};

class PublicationListener {
  public:
    virtual ~PublicationListener() = default;
    virtual void published(const PublishedWeight& publication) noexcept = 0;
    virtual void portChecked(std::string_view portName, bool open) noexcept = 0;
    virtual void commandSent(char /*status*/) noexcept {}
};

}  // namespace tolvek
