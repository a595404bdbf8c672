/*
 * Walks the bytes once, growing readable text and hex side by side, and joins them at the end.
 */
#include "app/settings_dialog_texts.h"

#include <cstdio>

namespace tolvek::settings_dialog {

std::string sampleLine(std::string_view bytes) {
    std::string text;
    std::string hex;
    for (const char c : bytes) {
        // Where char is signed, 0xE9 would otherwise widen to a negative int and overrun two hex
        // digits.
        const auto byte = static_cast<unsigned char>(c);
        char pair[5];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        if (!hex.empty()) {
            hex.push_back(' ');
        }
        hex += pair;
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\\') {
            // Doubled, so a received backslash can't pass for an escape.
            text += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            text += "\\x";
            text += pair;
        } else {
            text.push_back(c);
        }
    }
    // Empty input yields just the two spaces.
    return text + "  " + hex;
}

}  // namespace tolvek::settings_dialog
