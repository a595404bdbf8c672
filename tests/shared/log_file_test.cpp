// The change log's file (weight/log_file.h) as both OS layers must keep it: appended to across
// runs, the header only into an empty file, made anew when moved away, and every failure
// returned naming its call instead of raised. Failures only one system can produce are tested
// beside its layer (log_file_posix_test.cpp, log_file_win32_test.cpp).

#include "platform/log_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shared/os_layer.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

constexpr char kHeader[] = "time,status,weight\r\n";

// A new file and an emptied one get the header; a file with lines, kept from an earlier run
// (another LogFile on the same path), is only appended to.
TEST(LogFile, HeaderIntoAnEmptyFileOnlyAndLinesAppendedAcrossRuns) {
    test::TempDir dir;
    const std::string path = dir.file("pesos.csv");
    EXPECT_EQ(createLogFile(path)->append(kHeader, "a\r\n"), std::nullopt);
    EXPECT_EQ(createLogFile(path)->append(kHeader, "b\r\n"), std::nullopt);
    EXPECT_EQ(test::readBytes(path), std::string(kHeader) + "a\r\nb\r\n");

    test::writeBytes(path, "");
    const auto log = createLogFile(path);
    EXPECT_EQ(log->append(kHeader, "c\r\n"), std::nullopt);
    EXPECT_EQ(log->append(kHeader, "d\r\n"), std::nullopt);
    EXPECT_EQ(test::readBytes(path), std::string(kHeader) + "c\r\nd\r\n");

    // Moved away meanwhile: made anew, with its header.
    std::filesystem::rename(path, dir.file("old.csv"));
    EXPECT_EQ(log->append(kHeader, "e\r\n"), std::nullopt);
    EXPECT_EQ(test::readBytes(path), std::string(kHeader) + "e\r\n");
}

TEST(LogFile, FailuresComeBackNamingTheCall) {
    const test::OsLayer& os = test::osLayer();
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    const struct {
        const char* what;
        std::string path;
        int error;
    } cases[] = {
        {"folder", dir.file("folder"), os.folderRefusal},
        {"missing folder", dir.file("missing") + os.separator + "pesos.csv", os.missingFolder},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(createLogFile(c.path)->append(kHeader, "a\r\n"),
                  (LogWriteFailure{os.openCall, c.error, os.errorText(c.error)}))
            << c.what;
    }
}

}  // namespace
}  // namespace tolvek
