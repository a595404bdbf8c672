#pragma once
// The texts the program shows for a failure.

#include <string>
#include <string_view>

namespace tolvek {

// The error box's text: a non-empty message whose last byte is above '.' gains a full stop.
std::string errorBoxText(std::string_view message);

// The start-up failure box's text: "Exception KIND in module MODULE at PLACE." and, on the
// next line, the message with the full-stop rule.
std::string applicationErrorText(std::string_view kind, std::string_view module,
                                 std::string_view place, std::string_view message);

inline constexpr char kApplicationErrorCaption[] = "Application Error";

}  // namespace tolvek
