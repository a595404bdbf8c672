#pragma once
// Decoding the scale text: its first character is the status; the six after it are the
// weight. Which status sets which memo text, and which of them are saved.

#include <optional>
#include <string_view>

namespace tolvek {

inline constexpr std::string_view kDashText = "- - - - - -";
inline constexpr std::string_view kQuotedDashText = "\"- - - - - - \"";

// What one scale text publishes: the memo's new text, and whether it is saved.
struct Publication {
    std::string_view memoText;
    bool saved;
};

// The first character of the scale text; none when it is empty.
std::optional<char> statusChar(std::string_view scaleText);

// Characters 2 to 7 of the scale text, fewer when it is shorter.
std::string_view weightText(std::string_view scaleText);

// Statuses E, M, D, F give the weight (saved), O the dash text (saved), A, I, @, U the
// quoted dash text (not saved); anything else, lower case included, publishes nothing.
// The returned text views `scaleText` or a constant.
std::optional<Publication> publicationFor(std::string_view scaleText);

// Whether `status` is one of those that give the weight (E, M, D, F).
bool showsWeight(char status);

}  // namespace tolvek
