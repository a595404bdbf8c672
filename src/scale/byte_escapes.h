#pragma once
// Bytes written as text, for the bytes the program sends the scale and the frame ends it
// cuts at: printable characters stand for themselves; \r \n \t \\ and \xHH (two hex digits)
// for the others.
//
// parseEscapes:  the bytes a text stands for; none when it holds a malformed escape
// escapedBytes:  the other way: printable ASCII as itself, the rest as escapes; what help,
//                messages and the log show of bytes

#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

std::optional<std::string> parseEscapes(std::string_view text);

std::string escapedBytes(std::string_view bytes);

}  // namespace tolvek
