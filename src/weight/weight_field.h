#pragma once
// The weight a reply gives, as the weight file holds it: six characters, right-aligned with
// blanks on the left, as the scale wrote it (digits, one point, a minus).
//
// A weight is: blanks, an optional sign (+ or -), blanks, then digits with at most one point
// and at least one digit, then blanks. Anything else (a control byte, a second sign or point,
// a blank among the digits) is no weight. A plus sign is dropped; a minus stays right before
// the digits. A weight that does not fit in six characters as written loses its leading zeros
// (one stays before the point); if it still does not fit it is too wide: it is never cut.

#include <string>
#include <string_view>

namespace tolvek {

struct WeightField {
    enum class Kind { Weight, NotAWeight, TooWide };
    Kind kind = Kind::NotAWeight;
    std::string text;  // Weight: the six characters; TooWide: the weight as it would be saved
};

// `negative`: the reply says the weight is below zero apart from the text (a sign field).
WeightField weightField(std::string_view text, bool negative = false);

}  // namespace tolvek
