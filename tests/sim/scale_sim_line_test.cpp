// The simulator's line as a test drives it: recorded replies, replies cut in two, what the
// program wrote, TCP clients one after another, a loop that sleeps, and refused setups.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_under_test.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tolvek::sim {
namespace {

using test::readBytes;
using test::TempDir;
using test::waitUntil;
using test::writeBytes;

TEST(ScaleSimReplies, RecordedRepliesAnswerRequestsInTurnAndStartAgain) {
    TempDir dir;
    // Each line of the file is one reply, written with escapes. The real line break only separates
    // replies and is not sent: the first ends in a lone CR because its text says so. \x takes
    // exactly two digits, so \x020001.00 is the byte 02 followed by 0001.00.
    writeBytes(dir.file("replies.txt"), "\\x020001.00\\r\nS\\\\X\\t\\xfF\\r\\n\n");
    RunningSim sim({"--scale", "ask-W", "--replies", dir.file("replies.txt")});
    const ReaderEnd reader = ReaderEnd::openDevice(sim.address());
    const std::string first =
        "\x02"
        "0001.00\r";
    const std::string second = "S\\X\t\xff\r\n";
    // The third request gets the first reply again, which shows the list starting over after its
    // last line.
    for (const std::string& expected : {first, second, first}) {
        reader.write("W");
        EXPECT_EQ(reader.readAtLeast(expected.size()), expected);
    }
}

TEST(ScaleSimReplies, RecordedFramesStreamOnePerFrame) {
    TempDir dir;
    // Here the file's lines end in CR LF. The CR of the line break must be dropped too, or a stray
    // one would stand between the frames expected below.
    writeBytes(dir.file("frames.txt"), "ST,GS,+    1.00kg\\r\\n\r\nUS,GS,+    2.00kg\\r\\n\r\n");
    RunningSim sim({"--scale", "stream-ST", "--replies", dir.file("frames.txt"), "--rate", "50"});
    const ReaderEnd reader = ReaderEnd::openDevice(sim.address());
    const std::string cycle = "ST,GS,+    1.00kg\r\nUS,GS,+    2.00kg\r\nST,GS,+    1.00kg\r\n";
    // Searched for, not compared whole, because a stream may already be running when the reader
    // opens and its first bytes can belong to any point of the cycle.
    EXPECT_NE(reader.readUntilFound(cycle).find(cycle), std::string::npos);
}

TEST(ScaleSimSplitGap, AReplyArrivesInTwoReadsTheGapApart) {
    RunningSim sim({"--scale", "ask-SI", "--split-gap", "300"});
    const ReaderEnd reader = ReaderEnd::openDevice(sim.address());
    const std::string reply = "S S      12.50 g\r\n";
    reader.write("SI\r\n");
    const std::string firstRead = reader.readOnce();
    const auto firstAt = std::chrono::steady_clock::now();
    const std::string secondRead = reader.readOnce();
    // Timed from the return of the first read, which may come a little after the bytes were sent.
    // The measured gap can therefore be shorter than 300 ms, and the check asks for only 200.
    const auto gap = std::chrono::steady_clock::now() - firstAt;
    // The reply has 18 bytes, so each read must bring exactly 9; a read that joined both halves
    // would fail here.
    EXPECT_EQ(firstRead, reply.substr(0, reply.size() / 2));
    EXPECT_EQ(secondRead, reply.substr(reply.size() / 2));
    EXPECT_GE(gap, 200ms);
}

TEST(ScaleSimReceived, RecordsEveryByteTheProgramWrote) {
    TempDir dir;
    RunningSim sim({"--scale", "ask-SI", "--received", dir.file("received")});
    const ReaderEnd reader = ReaderEnd::openDevice(sim.address());
    const std::string written = std::string("SI\r\nT\r\n\x00\xff", 8) + "Z\r\nnoise";
    reader.write(written.substr(0, 4));
    reader.readAtLeast(1);  // the reply: the request has been taken
    reader.write(written.substr(4));
    // Another process writes the file, so its content is polled until it matches. Bytes that are
    // no request, such as the closing noise, have to be recorded as well, in the order written.
    EXPECT_TRUE(waitUntil([&] { return readBytes(dir.file("received")) == written; }))
        << readBytes(dir.file("received"));
}

TEST(ScaleSimReceived, AReaderThatWritesNothingLeavesItEmpty) {
    TempDir dir;
    RunningSim sim({"--received", dir.file("received"), "--rate", "50"});
    const ReaderEnd reader = ReaderEnd::openDevice(sim.address());
    // Frames arriving prove that the simulator has been serving this reader before the record is
    // looked at.
    EXPECT_NE(reader.readUntilFound("E001250\r\nE001250\r\n").find("E001250\r\n"),
              std::string::npos);
    // The file has to be there even with nothing to record; otherwise the empty content checked
    // next could come from a missing file.
    ASSERT_TRUE(std::filesystem::exists(dir.file("received")));
    EXPECT_EQ(readBytes(dir.file("received")), "");
}

TEST(ScaleSimListen, ServesOneTcpClientAtATimeAndTheNextOnceItLeft) {
    // Port 0 lets the system choose a free port, so tests can run side by side. The address must
    // then name the port chosen, not 0.
    RunningSim sim({"--scale", "ask-SI", "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(sim.address().starts_with("tcp://127.0.0.1:")) << sim.address();
    EXPECT_NE(sim.address(), "tcp://127.0.0.1:0");
    const std::string reply = "S S      12.50 g\r\n";

    ReaderEnd first = ReaderEnd::connect(sim.address());
    first.write("SI\r\n");
    EXPECT_EQ(first.readAtLeast(reply.size()), reply);

    // A second client waits while the first is served, and is answered once it has left.
    const ReaderEnd second = ReaderEnd::connect(sim.address());
    // The system completes the connection and holds these bytes before the simulator accepts the
    // client. The request is not repeated after the first client leaves: this same one must be
    // answered then.
    second.write("SI\r\n");
    EXPECT_EQ(second.readDuring(300ms), "");
    first.close();
    EXPECT_EQ(second.readAtLeast(reply.size()), reply);

    // SIGTERM must lead to an orderly exit with code 0, even with the second client still
    // connected.
    sim.process().signal(SIGTERM);
    ASSERT_TRUE(sim.process().waitForExit());
    EXPECT_EQ(sim.process().exitCode(), 0);
}

TEST(ScaleSimListen, StreamsTheDefaultFramesToEachClient) {
    RunningSim sim({"--listen", "0", "--rate", "50", "--split-gap", "5"});
    // A bare port number listens on loopback only.
    ASSERT_TRUE(sim.address().starts_with("tcp://127.0.0.1:")) << sim.address();
    for (int client = 0; client < 2; ++client) {
        const ReaderEnd reader = ReaderEnd::connect(sim.address());
        EXPECT_NE(reader.readUntilFound("E001250\r\nE001250\r\n").find("E001250\r\nE001250\r\n"),
                  std::string::npos)
            << "client " << client;
    }
    // Writing to a TCP connection whose peer has closed raises SIGPIPE, which by default ends a
    // process; the simulator has to outlive a client that leaves in the middle of the stream.
    EXPECT_TRUE(sim.process().running()) << "a client that left ended the simulator";
}

// CPU time the process has used so far, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the program name in parentheses and may itself hold spaces or
    // parentheses, so counting starts after the last one. Skipping two characters, the parenthesis
    // and a space, lands on field 3, which is why the index below starts at 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index >= 14) {  // utime, stime
            ticks += std::stol(field);
        }
    }
    return ticks;
}

TEST(ScaleSimLoop, SleepsWhileNobodyAsksAndAfterTheReaderHungUp) {
    RunningSim asked({"--scale", "ask-SI"});
    RunningSim listening({"--scale", "ask-Q", "--listen", "0"});
    RunningSim hungUp({"--scale", "ask-IP"});
    // Opened and closed at once to leave the simulator with a reader that hung up. Polling such a
    // device can return immediately every time, so a loop that does not allow for it would spin.
    ReaderEnd::openDevice(hungUp.address()).close();
    // This client and the reader below stay in named variables so that their ends remain open,
    // silent, through the measurement; as temporaries they would turn both cases into hang-ups.
    ReaderEnd idleClient = ReaderEnd::connect(listening.address());
    const ReaderEnd idleReader = ReaderEnd::openDevice(asked.address());
    const std::vector<pid_t> pids = {asked.process().pid(), listening.process().pid(),
                                     hungUp.process().pid()};
    std::vector<long> before;
    for (const pid_t pid : pids) {
        // A first reading is subtracted later, so the cost of starting up does not count.
        before.push_back(cpuTicks(pid));
    }
    // A second of waiting is the interval under test: a spinning loop burns most of it.
    std::this_thread::sleep_for(1s);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    for (std::size_t i = 0; i < pids.size(); ++i) {
        // With the usual 100 ticks a second the limit is 10 ticks, a tenth of one processor, while
        // a spinning loop would come near 100.
        EXPECT_LT(cpuTicks(pids[i]) - before[i], perSecond / 10) << "simulator " << i;
    }
}

TEST(ScaleSimLoop, EndsWithExitZeroAfterItsDurationWhileServing) {
    RunningSim sim({"--scale", "ask-W", "--duration", "0.3", "--listen", "0"});
    // The client sends nothing and stays connected to the end of the test, so neither a request
    // nor its leaving can be what ends the simulator.
    const ReaderEnd client = ReaderEnd::connect(sim.address());
    ASSERT_TRUE(sim.process().waitForExit());
    EXPECT_EQ(sim.process().exitCode(), 0);
}

TEST(ScaleSimRefusals, BadProfilesRepliesAndCombinationsAreUsageErrors) {
    TempDir dir;
    // The first line is valid and the second holds the unknown escape \q, so the message must
    // count lines from 1 and point at the second.
    writeBytes(dir.file("bad-replies.txt"), "ST,GS,+ 1.00kg\\r\\n\nST\\q\n");
    writeBytes(dir.file("empty-replies.txt"), "");
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Each row gives the arguments and a part of the message they must produce. The same wrong
    // profile appears twice to check two parts of one message.
    const Case cases[] = {
        {{"--scale", "ask-XY"}, "unknown profile 'ask-XY'"},
        {{"--scale", "ask-XY"}, "ask-ESC-P"},  // the message lists the profiles
        {{"--replies", dir.file("bad-replies.txt")}, "malformed escape on line 2"},
        {{"--replies", dir.file("empty-replies.txt")}, "holds no reply"},
        {{"--listen", "0", "--link", dir.file("scale")}, "--listen does not combine"},
        {{"--listen", "0", "--device", "/dev/null"}, "--listen does not combine"},
        {{"--scale", "ask-SI", "--scenario", "noise"}, "stream-status"},
    };
    for (const Case& c : cases) {
        const Refusal refusal = refusalOf(c.args);
        EXPECT_EQ(refusal.exitCode, 2) << c.mentions;
        EXPECT_NE(refusal.message.find(c.mentions), std::string::npos) << refusal.message;
    }
}

}  // namespace
}  // namespace tolvek::sim
