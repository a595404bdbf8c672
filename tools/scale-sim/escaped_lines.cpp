/*
 * Walks the text line by line, counting from 1, and stops at the first malformed line with the
 * entries before it kept.
 */
#include "scale-sim/escaped_lines.h"

#include "scale-sim/frames.h"

namespace tolvek::sim {

EscapedLines decodeEscapedLines(std::string_view text) {
    EscapedLines decoded;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without LF still counts, while a final LF adds no empty entry.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const auto bytes = decodeEscapes(line);
        if (!bytes) {
            decoded.malformedLine = number;
            return decoded;
        }
        decoded.lines.push_back(*bytes);
    }
    return decoded;
}

}  // namespace tolvek::sim
