/*
 * Compiling takes two steps: translateNamedGroups rewrites the pattern and notes each name's
 * capture number, then std::regex compiles the result. read searches a frame, settles the status
 * first, and only for E, M, D and F goes on to the weight, which weightField turns into text.
 * Groups are looked up by name through indexOf.
 */
#include "weight/reply_pattern.h"

#include <algorithm>
#include <array>

#include "weight/weight_field.h"

namespace tolvek {
namespace {

constexpr std::array<std::string_view, 9> kGroupNames = {
    "weight", "sign", "negative", "unit", "status", "stable", "unstable", "over", "under"};

// The order matters: read takes the first four letters as the statuses that need a weight.
constexpr std::string_view kStatusLetters = "EMDFOAI@U";

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

struct Translated {
    std::string expression;
    std::vector<std::pair<std::string, std::size_t>> groups;
};

// Turns every (?<name> into a plain group and numbers the capturing groups as std::regex will.
std::optional<Translated> translateNamedGroups(std::string_view text, std::string& error) {
    // For example, (a)(?<weight>[0-9]+) becomes (a)([0-9]+), with weight noted as group 2 because
    // the plain group before it counts too.
    Translated out;
    std::size_t captures = 0;
    bool inClass = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (text.substr(i).starts_with("\\k<")) {
                error = "named back-references (\\k<name>) are not supported";
                return std::nullopt;
            }
            // An escaped pair is copied whole, so an escaped parenthesis or bracket opens nothing
            // here. A lone backslash at the end is copied by itself and left to std::regex.
            out.expression.append(text.substr(i, 2));
            ++i;
            continue;
        }
        // Inside a character class parentheses are literal, so none are counted until the closing
        // bracket.
        if (inClass) {
            inClass = c != ']';
        } else if (c == '[') {
            inClass = true;
        } else if (c == '(' && text.substr(i).starts_with("(?<") &&
                   !text.substr(i).starts_with("(?<=") && !text.substr(i).starts_with("(?<!")) {
            const std::size_t nameStart = i + 3;
            std::size_t nameEnd = nameStart;
            while (nameEnd < text.size() && isNameChar(text[nameEnd])) {
                ++nameEnd;
            }
            // The end of the text is tested first, so text[nameEnd] is read only within range.
            if (nameEnd == text.size() || text[nameEnd] != '>' || nameEnd == nameStart) {
                error = "a group name must be letters, digits or _ closed by '>'";
                return std::nullopt;
            }
            const std::string name(text.substr(nameStart, nameEnd - nameStart));
            if (std::find(kGroupNames.begin(), kGroupNames.end(), name) == kGroupNames.end()) {
                error = "unknown group name '" + name +
                        "' (known: weight, sign, negative, unit, status, stable, unstable, over, "
                        "under)";
                return std::nullopt;
            }
            // indexOf returns the first group of a name, so a second one could not be reached.
            if (std::any_of(out.groups.begin(), out.groups.end(),
                            [&name](const auto& group) { return group.first == name; })) {
                error = "the group name '" + name + "' is used twice";
                return std::nullopt;
            }
            // Counting before storing gives the first group number 1; in std::regex number 0 is
            // the whole match.
            out.groups.emplace_back(name, ++captures);
            out.expression.push_back('(');
            // Leaves i on the '>', which the loop's own step then passes.
            i = nameEnd;
            continue;
        } else if (c == '(' && !text.substr(i).starts_with("(?")) {
            // Forms such as (?: and (?= capture nothing, so counting them would shift the later
            // numbers.
            ++captures;
        }
        out.expression.push_back(c);
    }
    return out;
}

}  // namespace

std::optional<ReplyPattern> ReplyPattern::compile(std::string_view text, std::string& error) {
    std::optional<Translated> translated = translateNamedGroups(text, error);
    if (!translated) {
        return std::nullopt;
    }
    std::vector<Group> groups;
    for (auto& [name, index] : translated->groups) {
        groups.push_back(Group{std::move(name), index});
    }
    if (std::none_of(groups.begin(), groups.end(),
                     [](const Group& group) { return group.name == "weight"; })) {
        error = "the pattern needs a group named weight: (?<weight>...)";
        return std::nullopt;
    }
    // std::regex reports a bad pattern by throwing; it is turned into the same error text and
    // empty result as the other refusals.
    try {
        return ReplyPattern(std::regex(translated->expression, std::regex::ECMAScript),
                            std::move(groups));
    } catch (const std::regex_error& failure) {
        error = std::string("not a valid regular expression (") + failure.what() + ")";
        return std::nullopt;
    }
}

std::size_t ReplyPattern::indexOf(std::string_view name) const {
    const auto it = std::find_if(groups_.begin(), groups_.end(),
                                 [name](const Group& group) { return group.name == name; });
    // 0 can mean absent because named groups are numbered from 1.
    return it == groups_.end() ? 0 : it->index;
}

ReplyReading ReplyPattern::read(std::string_view frame) const {
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(frame.begin(), frame.end(), match, expression_)) {
        // The default reading has kind NoMatch.
        return {};
    }
    // A group may exist in the pattern and still take no part, as in the alternative that was not
    // chosen.
    const auto took = [&](std::string_view name) {
        const std::size_t index = indexOf(name);
        return index != 0 && match[index].matched;
    };
    const auto text = [&](std::string_view name) {
        return took(name) ? match[indexOf(name)].str() : std::string();
    };

    // E stands unless something below replaces it, so the stable group needs no lookup.
    char status = 'E';
    const std::string statusText = text("status");
    // Only the first character counts: "ST" is judged by S, which is no status letter, and gives
    // NoWeight with status 0. An empty status group falls through to the flag groups.
    if (!statusText.empty()) {
        status = statusText.front();
        if (kStatusLetters.find(status) == std::string_view::npos) {
            return {ReplyReading::Kind::NoWeight, 0, {}};
        }
    } else if (took("over")) {
        status = 'O';
    } else if (took("under")) {
        status = 'U';
    } else if (took("unstable")) {
        status = 'M';
    }
    if (kStatusLetters.substr(0, 4).find(status) == std::string_view::npos) {
        return {ReplyReading::Kind::Reading, status, {}};  // no weight to go with it
    }

    // A weight group that matched no characters is treated like one that took no part.
    if (!took("weight") || match[indexOf("weight")].length() == 0) {
        return {ReplyReading::Kind::NoWeight, status, {}};
    }
    // Either mark is enough; a sign text other than "-", such as "+", does not make the weight
    // negative.
    const bool negative = took("negative") || text("sign") == "-";
    WeightField field = weightField(text("weight"), negative);
    switch (field.kind) {
        case WeightField::Kind::NotAWeight:
            return {ReplyReading::Kind::NotAWeight, status, {}};
        case WeightField::Kind::TooWide:
            return {ReplyReading::Kind::TooWide, status, std::move(field.text)};
        case WeightField::Kind::Weight:
            break;
    }
    return {ReplyReading::Kind::Reading, status, std::move(field.text)};
}

}  // namespace tolvek
