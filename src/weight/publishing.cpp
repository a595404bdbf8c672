#include "weight/publishing.h"

#include <string>
#include <string_view>

#include "platform/text_files.h"

namespace tolvek {

void saveWeight(const std::string& weightPath, std::string_view memoText) {
    replaceFileContent(weightPath, memoText);
}

void weightFileCheck(const std::string& weightPath) {
    if (!fileExists(weightPath)) {
        createMissingTextFile(weightPath);
    }
}

}  // namespace tolvek
