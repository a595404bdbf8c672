#pragma once
// The poll cycle's last two stages as the form runs them, on the OS layer's files, for tests
// of publishing alone.

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/memo.h"
#include "platform/os_text_files.h"
#include "support/temp_dir.h"
#include "weight/publishing.h"
#include "weight/scale_frame.h"

namespace tolvek::test {

inline void publishAndCheck(std::string_view scaleText, TMemo& memo,
                            const std::string& weightPath) {
    if (const std::optional<Publication> publication = publicationFor(scaleText)) {
        memo.setText(publication->memoText);
        if (publication->saved) {
            saveWeight(OsTextFiles(), weightPath, memo.Text());
        }
    }
    weightFileCheck(OsTextFiles(), weightPath);
}

// A weight file in a fresh folder and a memo, for tests of the last two stages.
class PublishingTest : public ::testing::Test {
  protected:
    TempDir dir;
    const std::string weightPath = dir.file("Peso.txt");
    TMemo memo;
};

}  // namespace tolvek::test
