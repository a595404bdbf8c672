/*
 * Turns a reply's weight text into the file's six characters, or says why it gives none.
 * weightField trims blanks, takes at most one sign, checks the digits, and measures the width
 * last, so leading zeros go only from a weight that would not fit.
 */
#include "weight/weight_field.h"

#include <algorithm>

namespace tolvek {
namespace {

constexpr std::size_t kWeightWidth = 6;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Digits with at most one point and at least one digit.
bool isNumber(std::string_view body) {
    // all_of holds for an empty text, so any_of is what turns away "" and ".".
    return std::count(body.begin(), body.end(), '.') <= 1 &&
           std::any_of(body.begin(), body.end(), isDigit) &&
           std::all_of(body.begin(), body.end(), [](char c) { return isDigit(c) || c == '.'; });
}

std::string withoutLeadingZeros(std::string_view body) {
    std::size_t zeros = 0;
    // Stops before the last digit ahead of a point or the end: "000" gives "0", "00.5" gives
    // "0.5".
    while (zeros + 1 < body.size() && body[zeros] == '0' && isDigit(body[zeros + 1])) {
        ++zeros;
    }
    return std::string(body.substr(zeros));
}

}  // namespace

WeightField weightField(std::string_view text, bool negative) {
    std::string_view rest = trimBlanks(text);
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        negative = negative || rest.front() == '-';
        rest = trimBlanks(rest.substr(1));
    }
    if (!isNumber(rest)) {
        return {WeightField::Kind::NotAWeight, {}};
    }
    const std::string sign = negative ? "-" : "";
    std::string weight = sign + std::string(rest);
    // The sign counts: "-001250" is seven characters, so it becomes "-1250" and is padded to "
    // -1250".
    if (weight.size() > kWeightWidth) {
        weight = sign + withoutLeadingZeros(rest);
    }
    if (weight.size() > kWeightWidth) {
        return {WeightField::Kind::TooWide, weight};
    }
    return {WeightField::Kind::Weight, std::string(kWeightWidth - weight.size(), ' ') + weight};
}

}  // namespace tolvek
