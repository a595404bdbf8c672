#pragma once
// What one frame of the simulated scale looks like: a status letter, six weight characters
// and a frame end (CR LF unless told otherwise). Frames given as text may carry escapes, so
// that control bytes such as STX can be written in a frames file or on the command line.

#include <optional>
#include <string>
#include <string_view>

namespace tolvek::sim {

// Decodes \r \n \t \0 \\ and \xHH (two hex digits); any other byte is taken as it is.
// A backslash that starts none of these is malformed: nullopt.
std::optional<std::string> decodeEscapes(std::string_view text);

// "crlf", "cr", "lf" or "none" (any letter case), else escaped text as decodeEscapes takes it.
std::optional<std::string> frameEndFromText(std::string_view text);

// The six weight characters for a whole number: right-aligned and zero-padded, clamped to
// 0..999999.
std::string weightText(long value);

// Status letter + weight + frame end.
std::string frame(char status, std::string_view weight, std::string_view end);

}  // namespace tolvek::sim
