// The port over the program's life: a new configuration, a device that vanishes and comes
// back, the end of the program from outside, and standard error that nobody reads any more.

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "e2e/e2e_run.h"
#include "support/open_gate.h"

namespace tolvek::e2e {
namespace {

// The configuration is read anew on every tick and only its last line counts: a line added
// while the program runs moves it to the other port.
TEST(PortLifecycle, AConfigurationChangedWhileRunningIsFollowed) {
    TempDir dir;
    writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
    Scale first({"--weight", "000111", "--rate", "10"});
    Scale second({"--weight", "000222", "--rate", "10"});
    SpawnedProcess program(
        programLaunch(dir, {"COM1=" + first.device(), "com2=" + second.device()}));
    ASSERT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "000111"); }, kFewTicks))
        << readBytes(dir.file("program.log"));
    EXPECT_FALSE(deviceIsFree(first.device()));  // held while in use

    writeConfig(dir, "mode:com1,4800,n,8,2\r\nmode:com2,9600,n,8,1\r\n");
    EXPECT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "000222"); }, kFewTicks))
        << readBytes(dir.file("program.log"));
    EXPECT_TRUE(waitUntil([&] { return deviceIsFree(first.device()); }, kFewTicks));
    EXPECT_TRUE(program.running());
}

// An unplugged adapter: the simulator is killed, its device disappears, and a new one comes
// up under the same stable name. The program carries on with the new device.
TEST(PortLifecycle, ADeviceThatVanishesIsUsedAgainWhenItComesBack) {
    TempDir dir;
    writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
    const std::string link = dir.file("scale");
    auto before = std::make_unique<Scale>(
        std::vector<std::string>{"--weight", "000111", "--rate", "10", "--link", link});
    SpawnedProcess program(programLaunch(dir, {"COM1=" + link}));
    ASSERT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "000111"); }, kFewTicks))
        << readBytes(dir.file("program.log"));

    before->process().signal(SIGKILL);
    ASSERT_TRUE(before->process().waitForExit());
    before.reset();

    Scale after({"--weight", "000222", "--rate", "10", "--link", link});
    EXPECT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "000222"); }, kFewTicks))
        << readBytes(dir.file("program.log"));
    EXPECT_TRUE(program.running());
}

// Whether a temporary file of a save (.Peso.txt.XXXXXXXX) stands in `dir`.
bool saveLeftATemporaryFile(const TempDir& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with(".Peso.txt.")) {
            return true;
        }
    }
    return false;
}

// SIGHUP (the terminal closes, the user logs out), SIGTERM and SIGINT end the program as
// closing its window does: exit code 0, the port closed and out of exclusive mode, so that
// the device can be taken again, and the weight file whole, with no save left half done.
struct EndingSignal {
    const char* name;
    int number;
};

class EndedFromOutside : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(EndedFromOutside, ExitsWithZeroAndReleasesThePort) {
    TempDir dir;
    writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
    Scale scale({"--rate", "10"});
    SpawnedProcess program(programLaunch(dir, {"COM1=" + scale.device()}));
    ASSERT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "001250"); }, kFewTicks))
        << readBytes(dir.file("program.log"));
    EXPECT_FALSE(deviceIsFree(scale.device()));

    program.signal(GetParam().number);
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode(), 0) << readBytes(dir.file("program.log"));
    EXPECT_TRUE(deviceIsFree(scale.device()));
    EXPECT_EQ(readBytes(dir.file("Peso.txt")), "001250");
    EXPECT_FALSE(saveLeftATemporaryFile(dir));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedFromOutside,
                         ::testing::Values(EndingSignal{"Sighup", SIGHUP},
                                           EndingSignal{"Sigterm", SIGTERM},
                                           EndingSignal{"Sigint", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// SIGHUP while a save is under way: the save has created its temporary file and waits in
// that open() until the signal has been sent. The save finishes, then the program ends as
// above, leaving the new weight and no temporary file.
TEST(Signals, SighupDuringASaveLetsTheSaveFinish) {
    TempDir dir;
    writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
    Scale scale({"--rate", "10"});
    std::atomic<pid_t> target{0};
    std::atomic<bool> sent{false};
    test::OpenGate gate(dir.path().string(), [&](const std::string& name) {
        if (name.starts_with(".Peso.txt.") && target.load() != 0 && !sent.exchange(true)) {
            ::kill(target.load(), SIGHUP);
        }
    });
    if (!gate.available()) {
        GTEST_SKIP() << "needs fanotify permission events: " << gate.error();
    }
    SpawnedProcess program(programLaunch(dir, {"COM1=" + scale.device()}));
    target.store(program.pid());

    ASSERT_TRUE(program.waitForExit(kFewTicks)) << readBytes(dir.file("program.log"));
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(program.exitCode(), 0) << readBytes(dir.file("program.log"));
    EXPECT_TRUE(deviceIsFree(scale.device()));
    EXPECT_EQ(readBytes(dir.file("Peso.txt")), "001250");
    EXPECT_FALSE(saveLeftATemporaryFile(dir));
}

// A flood of SIGHUP from another thread, from while the program runs until it has exited:
// the first begins the end, and those that come while it ends, up to the exit itself, are
// absorbed, so the exit code is 0 every time. The flood stops only once the process is a
// zombie (seen without reaping it), so no signal can reach a reused process id.
TEST(Signals, EndingSignalsDuringTheEndAreAbsorbed) {
    Scale scale({"--rate", "10"});
    for (int run = 0; run < 5; ++run) {
        TempDir dir;
        writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
        SpawnedProcess program(programLaunch(dir, {"COM1=" + scale.device()}));
        ASSERT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "001250"); }, kFewTicks))
            << readBytes(dir.file("program.log"));

        const pid_t pid = program.pid();
        std::atomic<bool> flooding{true};
        std::atomic<long> sent{0};
        std::thread flood([&] {
            while (flooding.load()) {
                if (::kill(pid, SIGHUP) == 0) {
                    ++sent;
                }
            }
        });
        const bool exited = waitUntil(
            [&] {
                siginfo_t info{};
                return ::waitid(P_PID, static_cast<id_t>(pid), &info,
                                WEXITED | WNOHANG | WNOWAIT) == 0 &&
                       info.si_pid == pid;
            },
            kFewTicks);
        flooding = false;
        flood.join();
        ASSERT_TRUE(exited) << "run " << run;
        ASSERT_TRUE(program.waitForExit());
        EXPECT_GT(sent.load(), 1) << "run " << run;
        EXPECT_EQ(program.exitCode(), 0)
            << "run " << run << ", wait status " << program.waitForExit(0ms).value_or(-1) << "\n"
            << readBytes(dir.file("program.log"));
        EXPECT_TRUE(deviceIsFree(scale.device())) << "run " << run;
    }
}

// Counts the openings of one file in a folder, through inotify: each tick opens the
// configuration file once, so the count tells how many ticks have begun.
class OpeningCounter {
  public:
    OpeningCounter(const TempDir& dir, std::string name)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, dir.path().c_str(), IN_OPEN) < 0) {
            throw std::runtime_error("inotify: " + std::string(std::strerror(errno)));
        }
    }
    ~OpeningCounter() { ::close(fd_); }
    OpeningCounter(const OpeningCounter&) = delete;
    OpeningCounter& operator=(const OpeningCounter&) = delete;

    int count() {
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name_ == event->name) {
                    ++count_;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count_;
    }

  private:
    int fd_;
    std::string name_;
    int count_ = 0;
};

// Standard error on a pipe whose reader has gone (a launcher, `tolvek1s 2>&1 | head`): with
// an absent port, every tick after the one that opened the box writes its failure there.
// Those writes fail, and the program goes on, then publishes once the configuration names a
// real scale.
TEST(Signals, StandardErrorWithoutReaderDoesNotEndTheProgram) {
    TempDir dir;
    TempDir output;
    writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
    Scale scale({"--rate", "10"});
    const std::string pipe = output.file("stderr");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    OpeningCounter configOpenings(dir, "ConfigPorta.txt");

    LaunchPlan plan = programLaunch(dir, {"COM1=" + dir.file("absent"), "COM2=" + scale.device()});
    plan.outputPath = pipe;  // opened by the child while the reader still stands
    // No XDG_RUNTIME_DIR: Qt warns about it while starting, so the first write to the broken
    // pipe comes before the window exists.
    plan.env.emplace_back("XDG_RUNTIME_DIR", "");
    SpawnedProcess program(plan);
    ::close(reader);

    // The first tick opens the box; each later one writes its failure to the broken pipe.
    // The fifth tick begins only after at least three such writes have ended.
    constexpr int kTicksPastThreeOverflows = 5;
    waitUntil(
        [&] { return configOpenings.count() >= kTicksPastThreeOverflows || !program.running(); },
        kFewTicks * 3);
    ASSERT_TRUE(program.running()) << "wait status " << program.waitForExit(0ms).value_or(-1);
    ASSERT_GE(configOpenings.count(), kTicksPastThreeOverflows);

    writeConfig(dir, "mode:com2,4800,n,8,2\r\n");
    EXPECT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "001250"); }, kFewTicks));
    EXPECT_TRUE(program.running());
    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace tolvek::e2e
