// The real program binary on Qt's offscreen platform.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pty_pair.h"
#include "support/spawned_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::SpawnedProcess;

// Its exit code once it has ended by itself; -1 if it was killed or still runs at the deadline.
int exitCodeOf(SpawnedProcess& program) {
    program.waitForExit(20s);
    return program.exitCode();
}

class Program : public ::testing::Test {
  protected:
    // Standard output on a pipe, standard error in `errorFile` of its own.
    static test::LaunchPlan launch(std::vector<std::string> args, const std::string& errorFile) {
        return {TOLVEK_BINARY, std::move(args), {}, true, errorFile};
    }
    test::TempDir output;
    test::TempDir drive;
};

TEST_F(Program, VersionAndHelp) {
    SpawnedProcess version(launch({"--version"}, output.file("version.err")));
    EXPECT_EQ(version.readAll().rfind("tolvek1s ", 0), 0u);
    EXPECT_EQ(exitCodeOf(version), 0);

    SpawnedProcess help(launch({"--help"}, output.file("help.err")));
    const std::string helpText = help.readAll();
    EXPECT_EQ(exitCodeOf(help), 0);
    for (const char* option :
         {"--dir DIR", "--port NAME=DEVICE", "--maximized", "--minimized", "--version"}) {
        EXPECT_NE(helpText.find(option), std::string::npos) << option;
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
    int run = 0;
    for (const auto& c : cases) {
        const std::string errors = output.file("malformed" + std::to_string(++run) + ".err");
        SpawnedProcess program(launch(c.args, errors));
        EXPECT_EQ(exitCodeOf(program), 2) << c.mentions;
        EXPECT_NE(test::readBytes(errors).find(c.mentions), std::string::npos)
            << test::readBytes(errors);
    }
    EXPECT_TRUE(fs::is_empty(drive.path()));
}

TEST_F(Program, PublishesWhatTheScaleSendsAndEndsWithCodeZeroOnSignals) {
    test::PtyPair pty;
    test::writeBytes(drive.file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    for (const int signal : {SIGTERM, SIGINT}) {
        fs::remove(drive.file("Peso.txt"));
        const std::string errors = output.file("signal" + std::to_string(signal) + ".err");
        SpawnedProcess program(launch({"--dir", drive.path().string(), "--port",
                                       "com1=" + pty.slavePath(), "-platform", "offscreen"},
                                      errors));
        // The first cycle opens the port; its weight-file check creates the weight file.
        ASSERT_TRUE(test::waitUntil([&] { return fs::exists(drive.file("Peso.txt")); }))
            << test::readBytes(errors);
        pty.write("E001250\r\n");
        EXPECT_TRUE(
            test::waitUntil([&] { return test::readBytes(drive.file("Peso.txt")) == "001250"; }));
        program.signal(signal);
        EXPECT_EQ(exitCodeOf(program), 0) << signal;
    }
}

TEST_F(Program, AbsentPortReportsEveryTickUntilTheEnd) {
    test::writeBytes(drive.file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    const std::string errors = output.file("absent.err");
    SpawnedProcess program(launch({"--dir", drive.path().string(), "--port",
                                   "COM1=" + drive.file("absent"), "-platform", "offscreen"},
                                  errors));
    // Error boxes cannot be answered here; they stack up to the cap, then further
    // failures go to standard error, one per tick, naming the call that failed.
    const std::string line = "Tolvek1s: Unable to open com port (Error: 2) [open]\n";
    ASSERT_TRUE(test::waitUntil(
        [&] { return test::readBytes(errors).find(line) != std::string::npos; }, 30s));
    EXPECT_TRUE(program.running());
    EXPECT_FALSE(fs::exists(drive.file("Peso.txt")));
    program.signal(SIGTERM);
    EXPECT_EQ(exitCodeOf(program), 0);
}

}  // namespace
}  // namespace tolvek
