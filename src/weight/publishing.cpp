/*
 * Hands the weight file's two operations to TextFiles; the check creates a file only when none
 * exists, so it leaves existing content alone.
 */
#include "weight/publishing.h"

#include <string>
#include <string_view>

#include "base/text_files.h"

namespace tolvek {

void saveWeight(const TextFiles& files, const std::string& weightPath, std::string_view memoText) {
    files.replaceContent(weightPath, memoText);
}

void weightFileCheck(const TextFiles& files, const std::string& weightPath) {
    if (!files.exists(weightPath)) {
        files.createMissing(weightPath);
    }
}

}  // namespace tolvek
