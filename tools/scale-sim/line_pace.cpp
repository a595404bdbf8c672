/*
 * Parses a line setting, turns it into a byte rate and turns counts into deadlines. Deadlines come
 * from the total count since the start, not from adding up intervals, so rounding errors do not
 * pile up.
 */
#include "scale-sim/line_pace.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace tolvek::sim {
namespace {

std::vector<std::string_view> splitOnCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // At the last part `comma` is npos, and npos - start is still large enough for substr() to
        // take the rest.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) {
            return parts;
        }
        start = comma + 1;
    }
}

std::optional<unsigned> wholeNumber(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars() stops at the first character that is no digit, so the end check is what refuses
    // 8x.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<LineFormat> lineFormatFromText(std::string_view text) {
    const std::vector<std::string_view> parts = splitOnCommas(text);
    if (parts.size() != 4 || parts[1].size() != 1) {
        return std::nullopt;
    }
    const auto baud = wholeNumber(parts[0]);
    const auto dataBits = wholeNumber(parts[2]);
    const auto stopBits = wholeNumber(parts[3]);
    const char parity = static_cast<char>(std::tolower(static_cast<unsigned char>(parts[1][0])));
    if (!baud || *baud == 0 || !dataBits || *dataBits < 5 || *dataBits > 8 || !stopBits ||
        (*stopBits != 1 && *stopBits != 2) ||
        std::string_view("noems").find(parity) == std::string_view::npos) {
        return std::nullopt;
    }
    return LineFormat{*baud, parity, *dataBits, *stopBits};
}

double bytesPerSecond(const LineFormat& line) {
    const unsigned parityBits = line.parity == 'n' ? 0 : 1;
    // 9600,e,7,1 costs 1 + 7 + 1 + 1 = 10 bits a byte, which gives 960 bytes a second.
    return static_cast<double>(line.baud) / (1 + line.dataBits + parityBits + line.stopBits);
}

std::int64_t lineDeadlineNs(std::uint64_t bytes, double bytesPerSecond) {
    // At 960 bytes a second, 480 bytes are due after 500000000 ns.
    return std::llround(static_cast<double>(bytes) * 1e9 / bytesPerSecond);
}

std::int64_t rateDeadlineNs(std::uint64_t frames, double framesPerSecond) {
    return std::llround(static_cast<double>(frames) * 1e9 / framesPerSecond);
}

}  // namespace tolvek::sim
