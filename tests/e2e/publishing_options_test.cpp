// --stable-only, --dash-after and --log through the real program: COM1 is a pseudo-terminal
// that the test writes as the scale, each write taken by a tick of its own.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/pty_pair.h"
#include "support/sticky_folder.h"

namespace tolvek::e2e {
namespace {

const std::string kDash = "- - - - - -";

// The program on COM1 with `options` added, in `dir` (kept across a restart).
class OptionsProgram {
  public:
    explicit OptionsProgram(const TempDir& dir, test::PtyPair& pty,
                            const std::vector<std::string>& options)
        : dir_(dir), pty_(pty) {
        process.emplace(scaleLineLaunch(dir, pty, options));
    }
    std::string weight() const { return readBytes(dir_.file("Peso.txt")); }
    std::string log() const { return readBytes(dir_.file("program.log")); }
    // The port is open and a tick got through the weight-file check.
    bool ready() const {
        return !deviceIsFree(pty_.slavePath()) && std::filesystem::exists(dir_.file("Peso.txt"));
    }
    // Writes `bytes` for a tick of their own and waits until the weight file holds `weight`
    // after it. The file is removed first: the tick that reads the bytes either saves the
    // weight or, saving nothing, recreates the file holding CR LF, so even a tick that saves
    // nothing is seen to have come, and the next bytes go to the next tick.
    bool step(const std::string& bytes, const std::string& weight) {
        std::filesystem::remove(dir_.file("Peso.txt"));
        pty_.write(bytes);
        return waitUntil(
            [&] {
                return std::filesystem::exists(dir_.file("Peso.txt")) && this->weight() == weight;
            },
            kFewTicks);
    }
    bool publishes(const std::string& weight) {
        return waitUntil([&] { return this->weight() == weight; }, kFewTicks);
    }

    std::optional<SpawnedProcess> process;

  private:
    const TempDir& dir_;
    test::PtyPair& pty_;
};

// A weight in motion is never saved; the stable weights are.
TEST(PublishingOptions, StableOnlyNeverSavesAWeightInMotion) {
    TempDir dir;
    test::PtyPair pty;
    OptionsProgram program(dir, pty, {"--stable-only"});
    ASSERT_TRUE(waitUntil([&] { return program.ready(); }, kFewTicks)) << program.log();

    EXPECT_TRUE(program.step("E001250\r\n", "001250")) << program.weight();
    EXPECT_TRUE(program.step("M001300\r\n", "\r\n")) << program.weight();
    EXPECT_TRUE(program.step("M001350\r\n", "\r\n")) << program.weight();
    EXPECT_TRUE(program.step("E001400\r\n", "001400")) << program.weight();
    EXPECT_TRUE(program.process->running()) << program.log();
}

// The scale falls silent: the dash text comes once the silence has lasted two seconds (not
// before), the next frames publish, and the next silence brings the dash again. The log
// shows the silences with their own status (a start-up slower than the two seconds has a
// silence of its own before the first frame).
TEST(PublishingOptions, DashAfterASilenceAndWeightsAgainOnceTheScaleResumes) {
    using Clock = std::chrono::steady_clock;
    TempDir dir;
    test::PtyPair pty;
    OptionsProgram program(dir, pty, {"--dash-after", "2", "--log", dir.file("pesos.csv")});
    ASSERT_TRUE(waitUntil([&] { return program.ready(); }, kFewTicks)) << program.log();

    for (const std::string weight : {"001250", "001300"}) {
        SCOPED_TRACE(weight);
        // The second frame is whole: it follows a line end.
        ASSERT_TRUE(program.step("E" + weight + "\r\nE" + weight + "\r\n", weight))
            << program.weight();
        const Clock::time_point published = Clock::now();
        ASSERT_TRUE(program.publishes(kDash)) << program.weight();
        EXPECT_GE(Clock::now() - published, std::chrono::milliseconds(1500));
    }
    const std::regex logged(
        "time,status,weight\r\n([^\n]*,-,- - - - - -\r\n)?[^\n]*,E,001250\r\n[^\n]*,-,- - - - - "
        "-\r\n"
        "[^\n]*,E,001300\r\n[^\n]*,-,- - - - - -\r\n");
    EXPECT_TRUE(waitUntil(
        [&] { return std::regex_match(readBytes(dir.file("pesos.csv")), logged); }, kFewTicks))
        << readBytes(dir.file("pesos.csv"));
    EXPECT_TRUE(program.process->running()) << program.log();
}

// A port that cannot be opened at all also counts as silence.
TEST(PublishingOptions, DashAfterWhenThePortCannotBeOpened) {
    TempDir dir;
    writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
    writeBytes(dir.file("Peso.txt"), "001250");
    LaunchPlan plan = programLaunch(dir, {"COM1=" + dir.file("absent")});
    plan.args.insert(plan.args.end(), {"--dash-after", "2"});
    SpawnedProcess program(plan);
    EXPECT_TRUE(waitUntil([&] { return readBytes(dir.file("Peso.txt")) == kDash; }, kFewTicks))
        << readBytes(dir.file("program.log"));
    EXPECT_TRUE(program.running());
}

// One line per change of the saved content, whatever the status; a restart appends, with its
// first save logged again and no second header. (The weight file recreated by the check is no
// save.)
TEST(PublishingOptions, LogHasALinePerChangeAndIsAppendedAcrossARestart) {
    TempDir dir;
    test::PtyPair pty;
    const std::string logPath = dir.file("pesos.csv");
    const struct {
        std::string frame;
        std::string weight;  // the weight file afterwards
    } runs[2][7] = {{{"E001250\r\n", "001250"},
                     {"E001250\r\n", "001250"},
                     {"M001300\r\n", "001300"},
                     {"D001300\r\n", "001300"},
                     {"O000000\r\n", kDash},
                     {"A001400\r\n", "\r\n"},
                     {"F0,1 \"x\r\n", "0,1 \"x"}},
                    {{"E001250\r\n", "001250"}}};
    for (const auto& run : runs) {
        OptionsProgram program(dir, pty, {"--log", logPath});
        ASSERT_TRUE(waitUntil([&] { return program.ready(); }, kFewTicks)) << program.log();
        for (const auto& step : run) {
            if (step.frame.empty()) {
                break;
            }
            SCOPED_TRACE(step.frame);
            ASSERT_TRUE(program.step(step.frame, step.weight)) << program.weight();
        }
        program.process->signal(SIGTERM);
        ASSERT_TRUE(program.process->waitForExit(kFewTicks).has_value());
        EXPECT_EQ(program.process->exitCode(), 0) << program.log();
    }
    const std::string time = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)";
    std::istringstream lines(readBytes(logPath));
    const std::vector<std::string> expected = {
        "time,status,weight\r",    time + ",E,001250\r",        time + ",M,001300\r",
        time + ",O,- - - - - -\r", time + ",F,\"0,1 \"\"x\"\r", time + ",E,001250\r",
    };
    std::string line;
    for (const std::string& pattern : expected) {
        ASSERT_TRUE(std::getline(lines, line)) << pattern;
        EXPECT_TRUE(std::regex_match(line, std::regex(pattern))) << line;
    }
    EXPECT_FALSE(std::getline(lines, line)) << line;
}

// A log that cannot be written is told once on standard error; the weights go on.
TEST(PublishingOptions, UnwritableLogIsToldOnceAndPublishingGoesOn) {
    TempDir dir;
    test::PtyPair pty;
    const std::string logPath = dir.file("a-folder");
    std::filesystem::create_directory(logPath);
    OptionsProgram program(dir, pty, {"--log", logPath});
    ASSERT_TRUE(waitUntil([&] { return program.ready(); }, kFewTicks)) << program.log();
    for (const std::string weight : {"001250", "001300", "001400"}) {
        ASSERT_TRUE(program.step("E" + weight + "\r\n", weight)) << program.log();
    }
    const std::string told =
        "Tolvek1s: cannot write the log " + logPath + ": Is a directory [open]\n";
    const std::string errors = program.log();
    EXPECT_NE(errors.find(told), std::string::npos) << errors;
    EXPECT_EQ(errors.find(told), errors.rfind(told)) << errors;
    EXPECT_TRUE(program.process->running());
}

// In a folder all users share (sticky, as /tmp), nobody has planted the log's name as a link to a
// file only root may write: the program, run as root, never writes through it. Each line is
// refused, told once on standard error naming lstat (whose owner the rule refused), and the
// weights go on.
TEST(PublishingOptions, ALogLinkAnotherUserPlantedIsNotFollowed) {
    ASSERT_EQ(::geteuid(), 0u) << "planting a link as another user needs root (CI runs as root)";
    TempDir dir;
    test::PtyPair pty;
    const test::StickyFolder shared(test::kRootUser, test::kNobodyUser, test::LinkTarget::File,
                                    "pesos.csv");
    ::chmod(shared.target.c_str(), 0600);
    OptionsProgram program(dir, pty, {"--log", shared.link});
    ASSERT_TRUE(waitUntil([&] { return program.ready(); }, kFewTicks)) << program.log();
    for (const std::string weight : {"001250", "001300"}) {
        ASSERT_TRUE(program.step("E" + weight + "\r\n", weight)) << program.log();
    }
    const std::string told =
        "Tolvek1s: cannot write the log " + shared.link + ": Permission denied [lstat]\n";
    const std::string errors = program.log();
    EXPECT_NE(errors.find(told), std::string::npos) << errors;
    EXPECT_EQ(errors.find(told), errors.rfind(told)) << errors;
    EXPECT_EQ(readBytes(shared.target), "secret");
    EXPECT_TRUE(program.process->running());
}

}  // namespace
}  // namespace tolvek::e2e
