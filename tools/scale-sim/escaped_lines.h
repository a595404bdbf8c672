#pragma once
// A file of escaped lines (--frames, --replies): one entry a line, LF or CR LF ended, each
// decoded as decodeEscapes() does. An empty line is an empty entry.

#include <string>
#include <string_view>
#include <vector>

namespace tolvek::sim {

struct EscapedLines {
    std::vector<std::string> lines;  // decoded
    int malformedLine = 0;           // the first line with a malformed escape (1-based); 0: none
};

EscapedLines decodeEscapedLines(std::string_view text);

}  // namespace tolvek::sim
