/*
 * Builds both failure texts by appending, with the full-stop rule kept in one place.
 */
#include "app/error_text.h"

namespace tolvek {

std::string errorBoxText(std::string_view message) {
    std::string text(message);
    // Unsigned, so bytes from 0x80 up also gain the stop; '!' (0x21) lies below '.' (0x2E).
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text.push_back('.');
    }
    return text;
}

std::string applicationErrorText(std::string_view kind, std::string_view module,
                                 std::string_view place, std::string_view message) {
    std::string text = "Exception ";
    text.append(kind).append(" in module ").append(module).append(" at ").append(place);
    text.append(".\n").append(errorBoxText(message));
    return text;
}

}  // namespace tolvek
