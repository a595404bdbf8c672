// Which shared libraries the real program maps: libmosquitto, and the TLS libraries it brings,
// only once --mqtt asks for the broker, and the HTTP service of --serve maps nothing beyond a
// plain start; a start with --mqtt on a machine without the library fails at start as other
// --mqtt start failures do, naming dlopen with the loader's text.

#include <dlfcn.h>
#include <mosquitto.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/mosquitto_broker.h"
#include "support/pty_pair.h"

namespace tolvek::e2e {
namespace {

using test::MosquittoBroker;
using test::TopicWatch;

// The shared objects process `pid` maps, by path.
std::set<std::string> mappedLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> found;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string address, permissions, offset, device, inode, path;
        fields >> address >> permissions >> offset >> device >> inode >> path;
        if (path.find(".so") != std::string::npos) {
            found.insert(path);
        }
    }
    return found;
}

// Those of `libraries` that are the broker's: libmosquitto and the TLS libraries it links.
std::vector<std::string> brokersAmong(const std::set<std::string>& libraries) {
    std::vector<std::string> found;
    for (const std::string& path : libraries) {
        for (const char* name : {"/libmosquitto.so", "/libssl.so", "/libcrypto.so"}) {
            if (path.find(name) != std::string::npos) {
                found.push_back(path);
            }
        }
    }
    return found;
}

std::string listed(const std::set<std::string>& libraries) {
    std::string text;
    for (const std::string& path : libraries) {
        text += path + "\n";
    }
    return text;
}

// Each start saves a frame first, so that the window, the ticks and every publisher it asked
// for have started when the maps are read.
TEST(BrokerLoading, OnlyMqttMapsTheBrokersLibrariesAndServeMapsNothingMore) {
    MosquittoBroker broker;
    TopicWatch watch(broker.port(), "loading/#");
    struct Row {
        const char* name;
        std::vector<std::string> options;
        bool mapsBroker;
    };
    const std::vector<Row> rows = {
        {"no option", {}, false},
        {"--serve", {"--serve", "0"}, false},
        {"--mqtt", {"--mqtt", broker.address("loading")}, true},
    };
    std::set<std::string> plain;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        test::PtyPair pty;
        SpawnedProcess program(scaleLineLaunch(dir, pty, row.options));
        pty.write("E001250\r\n");
        ASSERT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "001250"); }, kFewTicks))
            << readBytes(dir.file("program.log"));
        if (row.mapsBroker) {
            ASSERT_TRUE(watch.waitFor("loading/weight", "\"text\":\"001250\"", kFewTicks))
                << readBytes(dir.file("program.log"));
        }
        const std::set<std::string> libraries = mappedLibraries(program.pid());
        ASSERT_FALSE(libraries.empty());
        const std::vector<std::string> brokers = brokersAmong(libraries);
        if (row.mapsBroker) {
            EXPECT_TRUE(std::any_of(brokers.begin(), brokers.end(), [](const std::string& path) {
                return path.find("/libmosquitto.so") != std::string::npos;
            })) << listed(libraries);
        } else {
            EXPECT_TRUE(brokers.empty()) << listed(libraries);
        }
        if (plain.empty()) {
            plain = libraries;
        } else if (!row.mapsBroker) {
            EXPECT_EQ(listed(libraries), listed(plain)) << "the same libraries as a plain start";
        }
    }
}

// The library this test itself links, by the path the loader found it at.
std::string mosquittoLibraryPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&mosquitto_lib_init), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    return info.dli_fname;
}

// The library is hidden from the program alone: /dev/null mounted over it in a mount
// namespace of the program's own (root only, where the machine allows namespaces).
TEST(BrokerLoading, WithoutTheLibraryAMqttStartFailsNamingDlopen) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "hiding the library takes a mount namespace: root only";
    }
    SpawnedProcess probe(LaunchPlan{"unshare", {"--mount", "true"}, {}, false, {}});
    if (!probe.waitForExit(kFewTicks) || probe.exitCode() != 0) {
        GTEST_SKIP() << "this machine allows no mount namespace";
    }
    const std::string library = mosquittoLibraryPath();
    ASSERT_FALSE(library.empty());

    MosquittoBroker broker;
    TempDir dir;
    test::PtyPair pty;
    LaunchPlan plan = scaleLineLaunch(dir, pty, {"--mqtt", broker.address("hidden")});
    std::vector<std::string> args = {"--mount", "sh",
                                     "-c",      "mount --bind /dev/null \"$0\" && exec \"$@\"",
                                     library,   plan.program};
    args.insert(args.end(), plan.args.begin(), plan.args.end());
    plan.program = "unshare";
    plan.args = args;
    SpawnedProcess program(plan);
    ASSERT_TRUE(program.waitForExit(kFewTicks).has_value()) << readBytes(dir.file("program.log"));
    const std::string log = readBytes(dir.file("program.log"));
    EXPECT_EQ(program.exitCode(), 1) << log;
    EXPECT_NE(log.find("EBrokerError"), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot load the MQTT library libmosquitto.so.1 (dlopen: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[dlopen]"), std::string::npos) << log;
    EXPECT_EQ(::access(dir.file("Peso.txt").c_str(), F_OK), -1) << "nothing was saved";
}

}  // namespace
}  // namespace tolvek::e2e
