#include "weight/publishing.h"

#include <optional>
#include <string>
#include <string_view>

#include "app/memo.h"
#include "platform/text_files.h"
#include "weight/scale_frame.h"

namespace tolvek {

void publishingStage(std::string_view scaleText, TMemo& memo, const std::string& weightPath) {
    const std::optional<Publication> publication = publicationFor(scaleText);
    if (!publication) {
        return;
    }
    memo.setText(publication->memoText);
    if (publication->saved) {
        // The memo's text as just set (cut before a NUL), not the scale text.
        replaceFileContent(weightPath, memo.Text());
    }
}

void weightFileCheck(const std::string& weightPath) {
    if (!fileExists(weightPath)) {
        createMissingTextFile(weightPath);
    }
}

}  // namespace tolvek
