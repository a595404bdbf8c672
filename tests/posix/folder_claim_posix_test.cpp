// The folder a copy serves on POSIX: one claim per folder however the path reaches it, and a
// name for its local socket that follows the folder, not the spelling.
#include "platform/posix/folder_claim_posix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

TEST(FolderClaimPosix, OneClaimPerFolderHoweverItIsReached) {
    test::TempDir drive;
    const std::string dir = drive.file("balanca");
    fs::create_directory(dir);
    fs::create_directory(drive.file("other"));
    fs::create_directory_symlink(dir, drive.file("link"));

    std::optional<FolderClaim> held = FolderClaim::take(dir);
    ASSERT_TRUE(held.has_value());
    for (const std::string& spelling :
         {dir + "/", dir + "/.", drive.file("other") + "/../balanca", drive.file("link")}) {
        EXPECT_EQ(folderIdentity(spelling), folderIdentity(dir)) << spelling;
        EXPECT_FALSE(FolderClaim::take(spelling).has_value()) << spelling;
    }
    EXPECT_NE(folderIdentity(drive.file("other")), folderIdentity(dir));
    EXPECT_TRUE(FolderClaim::take(drive.file("other")).has_value());

    held.reset();
    EXPECT_TRUE(FolderClaim::take(drive.file("link")).has_value());
}

}  // namespace
}  // namespace tolvek
