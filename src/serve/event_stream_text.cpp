#include "serve/event_stream_text.h"

namespace tolvek {

std::string streamStart(int retryMilliseconds) {
    return "retry: " + std::to_string(retryMilliseconds) + "\n\n";
}

std::string eventText(std::string_view type, std::uint64_t id, std::string_view data) {
    std::string text = "id: " + std::to_string(id) + "\n";
    if (!type.empty() && type != "message") {
        text += "event: ";
        text += type;
        text += "\n";
    }
    // The JSON is one line; a line break in it would start a new field.
    text += "data: ";
    text += data;
    text += "\n\n";
    return text;
}

std::string keepAliveText() {
    return ": keep-alive\n\n";
}

}  // namespace tolvek
