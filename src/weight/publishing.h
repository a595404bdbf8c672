#pragma once
// Weight publishing: decodes the status character of the scale text, sets the memo's text
// and saves it as the whole content of the weight file; and the weight-file check.

#include <string>
#include <string_view>

namespace tolvek {

class TMemo;

// Sets the memo for the status character and, for weight and dash statuses, saves the
// memo's text as the weight file's whole content. Failures leave it unhandled.
void publishingStage(std::string_view scaleText, TMemo& memo, const std::string& weightPath);

// Creates the weight file holding CR LF when no file stands at `weightPath`.
void weightFileCheck(const std::string& weightPath);

}  // namespace tolvek
