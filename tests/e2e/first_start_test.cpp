// A first start in a folder with no configuration file.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_run.h"

namespace tolvek::e2e {
namespace {

const std::string kConfigurationMessage =
    "Configure o Arquivo ConfigPorta Localizado no C:\\Tolvek,Ex:mode:com1,4800,n,8,2";

// Offscreen nobody can answer the message, so every tick stacks another one; past ten open
// boxes the message goes to standard error, which shows its text. No cycle gets past the
// configuration stage, so no weight file appears; SIGTERM closes the boxes unanswered.
TEST(FirstStart, CreatesTheConfigurationAsCrLfAndShowsTheMessageUntilEnded) {
    TempDir dir;
    SpawnedProcess program(programSpec(dir, {}));

    ASSERT_TRUE(waitUntil([&] { return fileHolds(dir, "ConfigPorta.txt", "\r\n"); }, kFewTicks));
    ASSERT_TRUE(waitUntil(
        [&] {
            return readBytes(dir.file("program.log")).find(kConfigurationMessage) !=
                       std::string::npos ||
                   !program.running();
        },
        40s))
        << readBytes(dir.file("program.log"));
    EXPECT_TRUE(program.running());
    EXPECT_NE(::access(dir.file("Peso.txt").c_str(), F_OK), 0);
    EXPECT_EQ(readBytes(dir.file("ConfigPorta.txt")), "\r\n");

    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace tolvek::e2e
