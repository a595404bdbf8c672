#pragma once
// Weight publishing: what the memo shows for a scale text, the save of the weight file, and
// the weight-file check. The form sets Memo1's text and saves what Memo1 then holds.

#include <string>
#include <string_view>

#include "base/text_files.h"

namespace tolvek {

// Makes `memoText` (the memo's text just set) the weight file's whole content. Failures
// leave it unhandled.
void saveWeight(const TextFiles& files, const std::string& weightPath, std::string_view memoText);

// Creates the weight file holding CR LF when no file stands at `weightPath`.
void weightFileCheck(const TextFiles& files, const std::string& weightPath);

}  // namespace tolvek
