// What keeps the scale port to one user when the program runs as a normal user on a
// pseudo-terminal (a simulator, socat, a bridge to a network-attached scale): the lock, which
// dies with a killed program and still keeps the program out while another program holds it.
// Root passes a pseudo-terminal's exclusive mark by, so the program runs as nobody here.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"

namespace tolvek::e2e {
namespace {

constexpr uid_t kNobody = 65534;

// Drive C, the scale and the program launched as an unprivileged user who owns the folder
// and may open the scale's device.
class UnprivilegedSite {
  public:
    UnprivilegedSite() {
        writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
        if (::geteuid() == 0 && (::chown(dir.path().c_str(), kNobody, kNobody) != 0 ||
                                 ::chown(scale.device().c_str(), kNobody, kNobody) != 0)) {
            throw std::runtime_error("chown for the unprivileged user failed");
        }
    }

    LaunchPlan launch() const {
        LaunchPlan plan = programLaunch(dir, {"COM1=" + scale.device()});
        if (::geteuid() == 0) {
            plan.args.insert(plan.args.begin(),
                             {"--reuid=65534", "--regid=65534", "--clear-groups", plan.program});
            plan.program = "setpriv";
        }
        return plan;
    }

    bool publishes(std::chrono::milliseconds deadline = kFewTicks) const {
        return waitUntil([&] { return fileHolds(dir, "Peso.txt", "000111"); }, deadline);
    }
    std::string log() const { return readBytes(dir.file("program.log")); }

    TempDir dir;
    Scale scale{{"--weight", "000111", "--rate", "10"}};
};

TEST(PortGuard, AKilledProgramLeavesAPseudoTerminalFreeForTheNextStart) {
    UnprivilegedSite site;
    {
        SpawnedProcess killed(site.launch());
        ASSERT_TRUE(site.publishes()) << site.log();
        killed.signal(SIGKILL);
        ASSERT_TRUE(killed.waitForExit());
    }
    EXPECT_TRUE(deviceIsFree(site.scale.device()));  // no lock and no exclusive mark left
    ASSERT_EQ(::unlink(site.dir.file("Peso.txt").c_str()), 0);

    SpawnedProcess next(site.launch());
    EXPECT_TRUE(site.publishes()) << site.log();
    EXPECT_EQ(site.log().find("Unable to open com port"), std::string::npos) << site.log();
}

TEST(PortGuard, AnotherProgramsLockKeepsTheProgramOutUntilItLetsGo) {
    UnprivilegedSite site;
    const int other = ::open(site.scale.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    SpawnedProcess program(site.launch());
    // Error boxes stack up to their cap, then each tick's failure goes to standard error,
    // naming the lock that refused the port.
    const std::string refused = "Tolvek1s: Unable to open com port (Error: 11) [flock]\n";
    EXPECT_TRUE(waitUntil([&] { return site.log().find(refused) != std::string::npos; }, 30s))
        << site.log();
    EXPECT_NE(::access(site.dir.file("Peso.txt").c_str(), F_OK), 0);

    ::close(other);
    EXPECT_TRUE(site.publishes()) << site.log();
}

}  // namespace
}  // namespace tolvek::e2e
