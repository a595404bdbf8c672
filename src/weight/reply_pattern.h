#pragma once
// A scale's reply read by a pattern: a regular expression (ECMAScript, as std::regex has it)
// whose named groups say where the reply holds what. It is searched for anywhere in the frame
// (anchor it with ^ and $ to match whole frames).
//
//   (?<weight>...)    the weight (required in every pattern)
//   (?<sign>...)      a sign field apart from the weight: "-" makes the weight negative
//   (?<negative>...)  the weight is negative when this group took part in the match
//   (?<unit>...)      the unit; read, not published
//   (?<status>...)    a status letter given as the weight file's statuses are (E M D F O A I
//                     @ U), taken as it is
//   (?<stable>...) (?<unstable>...) (?<over>...) (?<under>...)
//                     the reply is stable, in motion, over or under range when the group
//                     took part in the match (an empty group counts)
// The status is, first found: the status group's letter, over (O), under (U), unstable (M),
// stable (E); a reply that says none of these is stable (E). Statuses E M D F need a weight:
// no weight group in the match is NoWeight, a text that is not a weight NotAWeight, one too
// wide for six characters TooWide. O, A, I, @, U need none.
//
// std::regex has no named groups: compile() turns each (?<name> into a plain group and
// remembers its number. Named back-references (\k<name>) are refused.

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

struct ReplyReading {
    enum class Kind { NoMatch, NoWeight, NotAWeight, TooWide, Reading };
    Kind kind = Kind::NoMatch;
    char status = 0;     // Reading: E M D F O A I @ U
    std::string weight;  // Reading with E M D F: the six characters; TooWide: the weight
};

class ReplyPattern {
  public:
    // The pattern `text` stands for, or the reason it cannot be used in `error`.
    static std::optional<ReplyPattern> compile(std::string_view text, std::string& error);

    ReplyReading read(std::string_view frame) const;

  private:
    struct Group {
        std::string name;
        std::size_t index;
    };
    ReplyPattern(std::regex expression, std::vector<Group> groups)
        : expression_(std::move(expression)), groups_(std::move(groups)) {}
    // The group's number in the expression, 0 when the pattern has none of that name.
    std::size_t indexOf(std::string_view name) const;

    std::regex expression_;
    std::vector<Group> groups_;
};

}  // namespace tolvek
