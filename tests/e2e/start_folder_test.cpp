// The folder the program starts for: a --dir that names no folder is refused at once, like a
// malformed option; the menu start makes its own folder first.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_run.h"

namespace tolvek::e2e {
namespace {

namespace fs = std::filesystem;

TEST(StartFolder, ADirThatIsNoFolderIsRefusedWithExitCodeTwo) {
    TempDir drive;
    writeBytes(drive.file("Peso.txt"), "001250");
    const struct {
        const char* name;
        std::string dir;
        std::string says;
    } cases[] = {
        {"a file", drive.file("Peso.txt"), "' is not a folder"},
        {"a missing folder", drive.file("absent"), "': no such folder"},
        {"below a file", drive.file("Peso.txt") + "/sub", "': no such folder"},
    };
    TempDir logs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchPlan plan = programLaunch(drive, {});
        plan.args = {"--dir", c.dir};
        plan.outputPath = logs.file("refused.log");
        fs::remove(plan.outputPath);
        SpawnedProcess program(plan);
        ASSERT_TRUE(program.waitForExit());
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_EQ(readBytes(plan.outputPath), "tolvek1s: --dir '" + c.dir + c.says + "\n");
    }
    EXPECT_EQ(drive.names(), std::vector<std::string>{"Peso.txt"});
    EXPECT_EQ(readBytes(drive.file("Peso.txt")), "001250");
}

// Started from the menu without --dir, the program keeps its files in the per-user folder,
// which the first start makes, then runs there.
TEST(StartFolder, TheMenuStartMakesItsFolderAndRunsThere) {
    TempDir home;
    LaunchPlan plan = programLaunch(home, {});
    plan.args = {};
    plan.env.push_back({"TOLVEK1S_MENU_START", "1"});
    plan.env.push_back({"XDG_DATA_HOME", home.file("data")});
    SpawnedProcess program(plan);
    const std::string config = home.file("data") + "/tolvek1s/ConfigPorta.txt";
    EXPECT_TRUE(waitUntil([&] { return fs::exists(config); }, kFewTicks))
        << readBytes(plan.outputPath);
    EXPECT_TRUE(program.running()) << readBytes(plan.outputPath);
    program.signal(SIGTERM);
    EXPECT_TRUE(program.waitForExit());
}

}  // namespace
}  // namespace tolvek::e2e
