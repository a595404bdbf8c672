// The real program binary on Qt's offscreen platform.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_process.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

class Program : public ::testing::Test {
  protected:
    test::ProgramProcess start(const std::vector<std::string>& args) {
        return test::ProgramProcess(TOLVEK_BINARY, args, output.path().string());
    }
    test::TempDir output;
    test::TempDir drive;
};

TEST_F(Program, VersionAndHelp) {
    auto version = start({"--version"});
    EXPECT_EQ(version.wait(), 0);
    EXPECT_EQ(version.standardOutput().rfind("tolvek1s ", 0), 0u);

    auto help = start({"--help"});
    EXPECT_EQ(help.wait(), 0);
    for (const char* option :
         {"--dir DIR", "--port NAME=DEVICE", "--maximized", "--minimized", "--version"}) {
        EXPECT_NE(help.standardOutput().find(option), std::string::npos) << option;
    }
}

TEST_F(Program, MalformedOptionIsRefusedBeforeAnyCycleRuns) {
    const struct {
        std::vector<std::string> args;
        std::string mentions;
    } cases[] = {
        {{"--dir", drive.path().string(), "--port", "COM1"}, "NAME=DEVICE"},
        {{"--dir", drive.path().string(), "--colour"}, "'--colour'"},
        {{"--dir", drive.path().string(), "-platform"}, "'-platform' needs a value"},
    };
    for (const auto& c : cases) {
        auto program = start(c.args);
        EXPECT_EQ(program.wait(), 2) << c.mentions;
        EXPECT_NE(program.standardError().find(c.mentions), std::string::npos)
            << program.standardError();
    }
    EXPECT_TRUE(fs::is_empty(drive.path()));
}

TEST_F(Program, PublishesWhatTheScaleSendsAndEndsWithCodeZeroOnSignals) {
    test::PtyPair pty;
    test::writeBytes(drive.file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    for (const int signal : {SIGTERM, SIGINT}) {
        fs::remove(drive.file("Peso.txt"));
        auto program = start({"--dir", drive.path().string(), "--port", "com1=" + pty.slavePath(),
                              "-platform", "offscreen"});
        // The first cycle opens the port; its weight-file check creates the weight file.
        ASSERT_TRUE(test::waitUntil([&] { return fs::exists(drive.file("Peso.txt")); }))
            << program.standardError();
        pty.write("E001250\r\n");
        EXPECT_TRUE(
            test::waitUntil([&] { return test::readBytes(drive.file("Peso.txt")) == "001250"; }));
        program.signal(signal);
        EXPECT_EQ(program.wait(), 0) << signal;
    }
}

TEST_F(Program, AbsentPortReportsEveryTickUntilTheEnd) {
    test::writeBytes(drive.file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    auto program = start({"--dir", drive.path().string(), "--port", "COM1=" + drive.file("absent"),
                          "-platform", "offscreen"});
    // Error boxes cannot be answered here; they stack up to the cap, then further
    // failures go to standard error, one per tick.
    const std::string line = "Tolvek1s: Unable to open com port (Error: 2)\n";
    ASSERT_TRUE(
        test::waitUntil([&] { return program.standardError().find(line) != std::string::npos; },
                        std::chrono::seconds(30)));
    EXPECT_TRUE(program.running());
    EXPECT_FALSE(fs::exists(drive.file("Peso.txt")));
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(), 0);
}

}  // namespace
}  // namespace tolvek
