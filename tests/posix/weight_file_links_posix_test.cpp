// Symbolic links at the weight file's name: a save follows one only when the program's user
// or the owner of the folder it sits in made it, and the file at its end is written without
// following any further link. Run as root (as CI does), which may give a link to anyone.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "platform/posix/regular_file_posix.h"
#include "platform/text_files.h"
#include "support/child_process.h"
#include "support/sticky_folder.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kRoot = test::kRootUser;
constexpr uid_t kNobody = test::kNobodyUser;
constexpr uid_t kOther = test::kOtherUser;

struct LinkCase {
    const char* what;
    uid_t saver;  // the program's user: root or nobody
    uid_t folderOwner;
    uid_t linkOwner;
    bool targetExists;
    bool followed;
};

TEST(WeightFileLinks, OnlyALinkOfTheSaverOrOfTheFolderOwnerIsFollowed) {
    ASSERT_EQ(::geteuid(), 0u) << "giving links to other users needs root (CI runs as root)";
    const LinkCase cases[] = {
        {"root saves through a link nobody planted in root's folder", kRoot, kRoot, kNobody, true,
         false},
        {"root saves through a dangling link nobody planted", kRoot, kRoot, kNobody, false, false},
        {"nobody saves through a link root planted in another's folder", kNobody, kOther, kRoot,
         true, false},
        {"nobody saves through a dangling link root planted", kNobody, kOther, kRoot, false, false},
        {"nobody saves through its own link", kNobody, kOther, kNobody, true, true},
        {"nobody saves through the folder owner's link", kNobody, kOther, kOther, true, true},
        {"root saves through its own dangling link", kRoot, kNobody, kRoot, false, true},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Peso.txt in the shared folder, a link to a file elsewhere that the saving user could
        // write if the link were followed.
        const test::StickyFolder shared(
            c.folderOwner, c.linkOwner,
            c.targetExists ? test::LinkTarget::File : test::LinkTarget::Nothing, "Peso.txt");
        const test::ChildOutcome outcome = test::runInChild([&](std::string& report) {
            if (c.saver != kRoot) {
                test::becomeUnprivileged();
            }
            try {
                replaceFileContent(shared.link, "001260");
            } catch (const EFCreateError& e) {
                report = e.message();
                return 1;
            }
            return 0;
        });
        EXPECT_TRUE(fs::is_symlink(shared.link));
        EXPECT_EQ(fs::read_symlink(shared.link).string(), shared.target);
        if (c.followed) {
            EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
            EXPECT_EQ(test::readBytes(shared.target), "001260");
        } else {
            EXPECT_EQ(outcome.exitCode, 1) << outcome.report;
            EXPECT_EQ(outcome.report,
                      "Cannot create file \"" + shared.link + "\". Permission denied");
            EXPECT_EQ(fs::exists(shared.target), c.targetExists);
            if (c.targetExists) {
                EXPECT_EQ(test::readBytes(shared.target), "secret");
            }
        }
        EXPECT_EQ(shared.dir.names().size(), 2u);
        EXPECT_EQ(shared.sharedNames(), std::vector<std::string>{"Peso.txt"});
    }
}

// The file at the end of the links is opened without following a link there: one put in its
// place after the check is refused and redirects nothing.
TEST(WeightFileLinks, ALinkPutInPlaceAfterTheCheckIsNotFollowed) {
    test::TempDir dir;
    const std::string target = dir.file("elsewhere.txt");
    const std::string swapped = dir.file("Peso.txt");
    test::writeBytes(target, "secret");
    fs::create_symlink(target, swapped);

    const OpenedFile refused = openRegularFile(swapped, O_WRONLY, LastLink::Refuse);
    EXPECT_EQ(refused.error, EACCES);
    EXPECT_FALSE(refused.fd.valid());
    const OpenedFile followed = openRegularFile(swapped, O_RDONLY, LastLink::Follow);
    EXPECT_EQ(followed.error, 0);
    EXPECT_TRUE(followed.fd.valid());
    EXPECT_EQ(test::readBytes(target), "secret");
}

// Creating a missing file never goes through a link at its name, dangling or not, whoever
// made it: the name is taken, so nothing is created.
TEST(WeightFileLinks, CreatingAMissingFileNeverFollowsALink) {
    test::TempDir dir;
    const std::string link = dir.file("ConfigPorta.txt");
    const std::string target = dir.file("elsewhere.txt");
    fs::create_symlink(target, link);
    EXPECT_FALSE(createMissingTextFile(link));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
}  // namespace tolvek
