#pragma once
// The text of a Server-Sent Events stream (text/event-stream), as EventSource reads it.
//
// streamStart:  "retry: N" (the reconnection time a browser keeps) and a blank line
// eventText:    one event: "id:" the publication's number, "event:" the type when it is not
//               the default "message" (the one EventSource's onmessage gets), "data:" the
//               one-line JSON, and the blank line that ends it
// keepAliveText: a comment line, which EventSource ignores; it keeps proxies from closing an
//               idle stream

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvek {

// The type of the event sent when only the port changed.
inline constexpr std::string_view kPortEventType = "port";

std::string streamStart(int retryMilliseconds);
std::string eventText(std::string_view type, std::uint64_t id, std::string_view data);
std::string keepAliveText();

}  // namespace tolvek
