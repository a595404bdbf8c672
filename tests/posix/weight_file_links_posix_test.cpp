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
#include "support/temp_dir.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;  // the user becomeUnprivileged() turns into
constexpr uid_t kOther = 12345;

// A shared folder (sticky, world-writable, as /tmp) owned by `owner` holding Peso.txt, a link
// owned by `linkOwner` to elsewhere/weight.txt; elsewhere is writable by everyone, so that the
// saving user could write there if the link were followed.
struct SharedFolder {
    test::TempDir dir;
    std::string link;
    std::string target;

    SharedFolder(uid_t owner, uid_t linkOwner, bool targetExists) {
        ::chmod(dir.path().c_str(), 0755);
        fs::create_directory(dir.file("shared"));
        fs::create_directory(dir.file("elsewhere"));
        ::chmod(dir.file("elsewhere").c_str(), 0777);
        ::chown(dir.file("shared").c_str(), owner, owner);
        ::chmod(dir.file("shared").c_str(), 01777);
        target = dir.file("elsewhere/weight.txt");
        if (targetExists) {
            test::writeBytes(target, "secret");
            ::chmod(target.c_str(), 0666);
        }
        link = dir.file("shared/Peso.txt");
        fs::create_symlink(target, link);
        if (::lchown(link.c_str(), linkOwner, linkOwner) != 0) {
            ADD_FAILURE() << "lchown " << link;
        }
    }
};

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
        SharedFolder shared(c.folderOwner, c.linkOwner, c.targetExists);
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
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(shared.dir.file("shared"))) {
            left.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(left, std::vector<std::string>{"Peso.txt"});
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
