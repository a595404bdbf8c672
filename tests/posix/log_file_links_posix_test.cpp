// Symbolic links at the change log's name obey the weight file's rule: a line goes through a
// link only when the program's user or the owner of the folder it sits in made it, and only
// into a regular file, which is opened without following any further link. Run as root (as CI
// does), which may give a link to anyone; the program's user is root or nobody.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/log_files.h"
#include "platform/posix/regular_file_posix.h"
#include "support/child_process.h"
#include "support/sticky_folder.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

using test::LinkTarget;
constexpr uid_t kRoot = test::kRootUser;
constexpr uid_t kNobody = test::kNobodyUser;
constexpr uid_t kOther = test::kOtherUser;

constexpr char kHeader[] = "time,status,weight\r\n";
constexpr char kLine[] = "2026-12-15T18:40:12.345+00:00,E,001250\r\n";

struct LogLinkCase {
    const char* what;
    uid_t writer;  // the program's user: root or nobody
    uid_t folderOwner;
    uid_t linkOwner;
    LinkTarget end;
    const char* refusedBy;  // the call the failure names, or nullptr when the line is written
};

// The failure `append` returned, as "call errno", or "written".
std::string outcomeText(const std::optional<LogWriteFailure>& failure) {
    return failure ? failure->call + " " + std::to_string(failure->code) : "written";
}

TEST(LogFileLinks, OnlyALinkOfTheWriterOrOfTheFolderOwnerIsFollowedToARegularFile) {
    ASSERT_EQ(::geteuid(), 0u) << "giving links to other users needs root (CI runs as root)";
    const LogLinkCase cases[] = {
        {"root logs through a link nobody planted in root's folder", kRoot, kRoot, kNobody,
         LinkTarget::File, "lstat"},
        {"root logs through a dangling link nobody planted", kRoot, kRoot, kNobody,
         LinkTarget::Nothing, "lstat"},
        {"nobody logs through a link root planted in another's folder", kNobody, kOther, kRoot,
         LinkTarget::File, "lstat"},
        {"nobody logs through a dangling link root planted", kNobody, kOther, kRoot,
         LinkTarget::Nothing, "lstat"},
        {"nobody logs through its own link", kNobody, kOther, kNobody, LinkTarget::File, nullptr},
        {"nobody logs through the folder owner's link", kNobody, kOther, kOther, LinkTarget::File,
         nullptr},
        {"root logs through its own dangling link", kRoot, kNobody, kRoot, LinkTarget::Nothing,
         nullptr},
        {"root logs through its own link to a FIFO", kRoot, kRoot, kRoot, LinkTarget::Fifo, "open"},
        {"nobody logs through its own link to a FIFO", kNobody, kOther, kNobody, LinkTarget::Fifo,
         "open"},
    };
    for (const LogLinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const test::StickyFolder shared(c.folderOwner, c.linkOwner, c.end, "log.csv");
        const test::ChildOutcome outcome = test::runInChild([&](std::string& report) {
            if (c.writer != kRoot) {
                test::becomeUnprivileged();
            }
            report = outcomeText(createLogFile(shared.link)->append(kHeader, kLine));
            return 0;
        });
        EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
        EXPECT_TRUE(fs::is_symlink(shared.link));
        EXPECT_EQ(fs::read_symlink(shared.link).string(), shared.target);
        EXPECT_EQ(shared.sharedNames(), std::vector<std::string>{"log.csv"});
        if (c.refusedBy == nullptr) {
            EXPECT_EQ(outcome.report, "written");
            const std::string before = c.end == LinkTarget::File ? "secret" : kHeader;
            EXPECT_EQ(test::readBytes(shared.target), before + kLine);
            continue;
        }
        EXPECT_EQ(outcome.report, std::string(c.refusedBy) + " " + std::to_string(EACCES));
        switch (c.end) {
            case LinkTarget::File:
                EXPECT_EQ(test::readBytes(shared.target), "secret");
                break;
            case LinkTarget::Nothing:
                EXPECT_FALSE(fs::exists(fs::symlink_status(shared.target)));
                break;
            case LinkTarget::Fifo:
                EXPECT_TRUE(fs::is_fifo(shared.target));
                break;
        }
    }
}

// The log's file at the end of the links is opened without following a link there, a dangling
// one included: one put in its place after the check is refused and creates nothing.
TEST(LogFileLinks, ALinkPutInPlaceAfterTheCheckIsNotFollowed) {
    test::TempDir dir;
    const std::string swapped = dir.file("log.csv");
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "link to a file" : "dangling link");
        const std::string target = dir.file(targetExists ? "secret.txt" : "missing.txt");
        if (targetExists) {
            test::writeBytes(target, "secret");
        }
        fs::remove(swapped);
        fs::create_symlink(target, swapped);
        const OpenedFile refused =
            openRegularFile(swapped, O_WRONLY | O_APPEND | O_CREAT, LastLink::Refuse, 0644);
        EXPECT_EQ(refused.error, EACCES);
        EXPECT_STREQ(refused.call, "open");
        EXPECT_FALSE(refused.fd.valid());
        EXPECT_EQ(fs::exists(target), targetExists);
        if (targetExists) {
            EXPECT_EQ(test::readBytes(target), "secret");
        }
    }
}

}  // namespace
}  // namespace tolvek
