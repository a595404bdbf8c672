// The folder a copy serves on Windows: what a --dir path names, and one claim per folder
// however the path spells it.
#include "platform/win32/folder_claim_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace tolvek {
namespace {

TEST(FolderClaimWin32, WhatADirNames) {
    test::TempDir drive;
    test::writeBytes(drive.file("Peso.txt"), "001250");
    const struct {
        const char* what;
        std::string dir;
        FolderKind kind;
    } cases[] = {
        {"a folder", drive.path().string(), FolderKind::Folder},
        {"a folder with a separator after it", drive.path().string() + "\\", FolderKind::Folder},
        {"a file", drive.file("Peso.txt"), FolderKind::NotAFolder},
        {"nothing", drive.file("absent"), FolderKind::Missing},
        {"below nothing", drive.file("absent") + "\\sub", FolderKind::Missing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folderKindOf(c.dir), c.kind) << c.what;
    }
}

// The claim is named for the folder, so letter case, a separator at the end and a relative
// path all meet the one claim; another folder has its own. A released claim can be taken again.
TEST(FolderClaimWin32, OneClaimPerFolderHoweverItIsSpelt) {
    test::TempDir drive;
    const std::string dir = drive.file("Balanca");
    std::filesystem::create_directory(dir);
    std::filesystem::create_directory(drive.file("Other"));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(drive.path());

    std::optional<FolderClaim> held = FolderClaim::take(dir);
    ASSERT_TRUE(held.has_value());
    for (const std::string& spelling : {drive.file("BALANCA"), dir + "\\", std::string("balanca"),
                                        drive.file("Other") + "\\..\\Balanca"}) {
        EXPECT_EQ(folderIdentity(spelling), folderIdentity(dir)) << spelling;
        EXPECT_FALSE(FolderClaim::take(spelling).has_value()) << spelling;
    }
    EXPECT_NE(folderIdentity(drive.file("Other")), folderIdentity(dir));
    EXPECT_TRUE(FolderClaim::take(drive.file("Other")).has_value());

    held.reset();
    EXPECT_TRUE(FolderClaim::take(drive.file("BALANCA")).has_value());
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace tolvek
