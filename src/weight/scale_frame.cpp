/*
 * Splits a scale text into its first character, the status, and the characters after it, then
 * finds the status in kStatuses to choose what is published. showsWeight and publicationFor both
 * read that table, so changing a row affects both.
 */
#include "weight/scale_frame.h"

#include <optional>
#include <string_view>

namespace tolvek {
namespace {

enum class Shows { weight, dash, quotedDash };

struct Status {
    char code;
    Shows shows;
};

// Tested in this order; codes are compared exactly, so lower case matches none.
constexpr Status kStatuses[] = {
    {'E', Shows::weight},     {'M', Shows::weight},     {'D', Shows::weight},
    {'F', Shows::weight},     {'O', Shows::dash},       {'A', Shows::quotedDash},
    {'I', Shows::quotedDash}, {'@', Shows::quotedDash}, {'U', Shows::quotedDash},
};

}  // namespace

std::optional<char> statusChar(std::string_view scaleText) {
    if (scaleText.empty()) {
        return std::nullopt;
    }
    return scaleText.front();
}

// "E001250" gives 001250, and a shorter text gives what it has. The result is a view into
// scaleText, which must outlive it.
std::string_view weightText(std::string_view scaleText) {
    return scaleText.size() <= 1 ? std::string_view() : scaleText.substr(1, 6);
}

bool showsWeight(char status) {
    for (const Status& candidate : kStatuses) {
        if (candidate.code == status) {
            return candidate.shows == Shows::weight;
        }
    }
    // A status missing from the table shows no weight.
    return false;
}

std::optional<Publication> publicationFor(std::string_view scaleText) {
    const std::optional<char> status = statusChar(scaleText);
    if (!status) {
        return std::nullopt;
    }
    for (const Status& candidate : kStatuses) {
        if (candidate.code != *status) {
            continue;
        }
        switch (candidate.shows) {
            case Shows::weight:
                return Publication{weightText(scaleText), true};
            case Shows::dash:
                return Publication{kDashText, true};
            case Shows::quotedDash:
                return Publication{kQuotedDashText, false};
        }
    }
    // An unknown status publishes nothing, just as an empty text does.
    return std::nullopt;
}

}  // namespace tolvek
