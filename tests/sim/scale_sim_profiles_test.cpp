// Every profile on a real pseudo-terminal: what the simulator sends for each state of the
// scale, asked or unasked, and how tare and zero change the weight it reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_under_test.h"
#include "support/row_names.h"

namespace tolvek::sim {
namespace {

// One profile in one state of the scale. The weight is the --weight argument, in hundredths:
// 001250 comes back as 12.50 in the profiles that print a point.
struct ProfileRow {
    std::string name;
    std::string profile;
    std::string scenario;
    std::string weight;
    std::string request;  // empty: a stream profile, read unasked
    std::string sent;
};

// Crosses nine profiles with five states into 45 rows. Position ties them together: the n-th
// string in a profile's sent list belongs to the n-th entry of states, so both must keep the same
// order.
std::vector<ProfileRow> profileRows() {
    struct Profile {
        std::string name;
        std::string profile;
        std::string request;
        // For stable 12.50, motion 12.50, overload, underload, stable -3.40.
        std::vector<std::string> sent;
    };
    // Some literals are split after a control byte because a hex escape takes in every hex digit
    // that follows: "\x020012" would be one escape, not STX and four digits. Some states look
    // alike on the line: ask-IP and ask-ESC-P send the same bytes for motion, overload and
    // underload, and ask-W-CR does so for the last two. stream-STX sends its digits unsigned:
    // -3.40 goes out as 000340, with 0x22 instead of 0x20 as the third byte.
    const std::vector<Profile> profiles = {
        {"StreamStatus",
         "stream-status",
         "",
         {"E001250\r\n", "M001250\r\n", "O001250\r\n", "U001250\r\n", "E-00340\r\n"}},
        {"AskW",
         "ask-W",
         "W",
         {"\x02"
          "0012.50\r",
          "\x02?\x21\r", "\x02?\x22\r", "\x02?\x24\r",
          "\x02"
          "-003.40\r"}},
        {"AskSI",
         "ask-SI",
         "SI\r\n",
         {"S S      12.50 g\r\n", "S D      12.50 g\r\n", "S +\r\n", "S -\r\n",
          "S S      -3.40 g\r\n"}},
        {"AskQ",
         "ask-Q",
         "Q\r\n",
         {"ST,+00012.50  g\r\n", "US,+00012.50  g\r\n", "OL,+00012.50  g\r\n",
          "OL,-00012.50  g\r\n", "ST,-00003.40  g\r\n"}},
        {"AskIP",
         "ask-IP",
         "IP\r\n",
         {"    12.50 g   \r\n", "    12.50 g  ?\r\n", "    12.50 g  ?\r\n", "    12.50 g  ?\r\n",
          "    -3.40 g   \r\n"}},
        {"AskWCR",
         "ask-W-CR",
         "W\r",
         {"\n  12.50kg\r\n00\r\x03", "\n  12.50kg\r\n10\r\x03", "\n  12.50kg\r\n20\r\x03",
          "\n  12.50kg\r\n20\r\x03", "\n  -3.40kg\r\n00\r\x03"}},
        {"AskEscP",
         "ask-ESC-P",
         "\x1bP",
         {"+    12.50 g  \r\n", "+    12.50    \r\n", "+    12.50    \r\n", "+    12.50    \r\n",
          "-     3.40 g  \r\n"}},
        {"StreamSTX",
         "stream-STX",
         "",
         {"\x02\x22\x20\x20"
          "001250000000\r",
          "\x02\x22\x28\x20"
          "001250000000\r",
          "\x02\x22\x24\x20"
          "001250000000\r",
          "\x02\x22\x26\x20"
          "001250000000\r",
          "\x02\x22\x22\x20"
          "000340000000\r"}},
        {"StreamST",
         "stream-ST",
         "",
         {"ST,GS,+   12.50kg\r\n", "US,GS,+   12.50kg\r\n", "OL,GS,+   12.50kg\r\n",
          "OL,GS,-   12.50kg\r\n", "ST,GS,-    3.40kg\r\n"}},
    };
    const struct {
        std::string name;
        std::string scenario;
        std::string weight;
    } states[] = {{"Stable", "steady", "001250"},
                  {"Motion", "motion", "001250"},
                  {"Overload", "overload", "001250"},
                  {"Underload", "underload", "001250"},
                  {"Negative", "steady", "-00340"}};
    std::vector<ProfileRow> rows;
    for (const Profile& p : profiles) {
        // p.sent[i] is not bounds-checked, so a profile needs a string for each of the five
        // states. The joined name, such as AskQ_Motion, differs for every row.
        for (std::size_t i = 0; i < std::size(states); ++i) {
            rows.push_back({p.name + "_" + states[i].name, p.profile, states[i].scenario,
                            states[i].weight, p.request, p.sent[i]});
        }
    }
    return rows;
}

class ProfileReplies : public testing::TestWithParam<ProfileRow> {};

TEST_P(ProfileReplies, SendsTheProfilesBytesForTheState) {
    const ProfileRow& row = GetParam();
    // Declared before the reader, so the reader's end closes first when the test leaves scope.
    RunningSim sim({"--scale", row.profile, "--scenario", row.scenario, "--weight", row.weight,
                    "--rate", "50"});
    const ReaderEnd reader = ReaderEnd::openDevice(sim.address());
    if (row.request.empty()) {
        // Unasked, frame after frame: two whole frames in a row.
        const std::string twice = row.sent + row.sent;
        // The first bytes read may belong to a frame already under way, so the pair is searched
        // for, not compared from the start. Finding two in a row also shows that nothing comes
        // between them.
        EXPECT_NE(reader.readUntilFound(twice).find(twice), std::string::npos);
        return;
    }
    reader.write(row.request);
    // Compared whole: a reply still short at the five-second deadline fails, and so do extra bytes
    // read along with it.
    EXPECT_EQ(reader.readAtLeast(row.sent.size()), row.sent);
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, ProfileReplies, testing::ValuesIn(profileRows()),
                         test::RowName());

TEST(ScaleSimAsk, SendsNothingUntilAskedThenOneReplyPerRequest) {
    RunningSim sim({"--scale", "ask-Q"});
    const ReaderEnd reader = ReaderEnd::openDevice(sim.address());
    EXPECT_EQ(reader.readDuring(300ms), "");

    const std::string reply = "ST,+00012.50  g\r\n";
    // Both requests go out in one write, so two must be found in a single run of bytes. Two
    // replies of 17 bytes make 34, and the 200 ms of silence afterwards would expose a third.
    reader.write("Q\r\nQ\r\n");
    EXPECT_EQ(reader.readAtLeast(2 * reply.size()), reply + reply);
    EXPECT_EQ(reader.readDuring(200ms), "");
}

TEST(ScaleSimAsk, ARequestCutIntoPiecesOrAmidOtherBytesIsStillOneRequest) {
    RunningSim sim({"--scale", "ask-SI"});
    const ReaderEnd reader = ReaderEnd::openDevice(sim.address());
    // The writes join up to "xySI\r\nS\r\n", which holds SI\r\n once. The xy is skipped, the
    // unfinished S gets no reply, and the closing S\r\n is not a request in this profile.
    reader.write("xyS");
    EXPECT_EQ(reader.readDuring(200ms), "");
    reader.write("I\r");
    reader.write("\nS\r\n");
    const std::string reply = "S S      12.50 g\r\n";
    EXPECT_EQ(reader.readAtLeast(reply.size()), reply);
    EXPECT_EQ(reader.readDuring(200ms), "");
}

struct TareRow {
    std::string name;
    std::string profile;
    std::string command;  // tare or zero
    std::string request;  // empty: a stream profile
    std::string zeroSent;
};

class TareAndZero : public testing::TestWithParam<TareRow> {};

// The scale starts at 12.50, so a zero reading is the command's doing and not the starting state.
TEST_P(TareAndZero, TheWeightReadsZeroAfterwards) {
    const TareRow& row = GetParam();
    RunningSim sim({"--scale", row.profile, "--weight", "001250", "--rate", "50"});
    const ReaderEnd reader = ReaderEnd::openDevice(sim.address());
    reader.write(row.command);
    if (row.request.empty()) {
        const std::string twice = row.zeroSent + row.zeroSent;
        // Frames still carrying 12.50 may arrive before the command takes effect; the search
        // passes over them.
        EXPECT_NE(reader.readUntilFound(twice).find(twice), std::string::npos);
        return;
    }
    // Neither command is answered: the first reply is the request's.
    reader.write(row.request);
    EXPECT_EQ(reader.readAtLeast(row.zeroSent.size()), row.zeroSent);
}

// How a command ends depends on the profile: nothing follows the letter for ask-W and stream-STX,
// CR for ask-W-CR, CR LF for ask-SI, ask-Q and ask-IP. ask-ESC-P puts ESC in front instead, and
// its zero command is V, not Z.
INSTANTIATE_TEST_SUITE_P(
    ProfilesWithTare, TareAndZero,
    testing::Values(TareRow{"AskW_Tare", "ask-W", "T", "W",
                            "\x02"
                            "0000.00\r"},
                    TareRow{"AskSI_Tare", "ask-SI", "T\r\n", "SI\r\n", "S S       0.00 g\r\n"},
                    TareRow{"AskSI_Zero", "ask-SI", "Z\r\n", "SI\r\n", "S S       0.00 g\r\n"},
                    TareRow{"AskQ_Tare", "ask-Q", "T\r\n", "Q\r\n", "ST,+00000.00  g\r\n"},
                    TareRow{"AskIP_Tare", "ask-IP", "T\r\n", "IP\r\n", "     0.00 g   \r\n"},
                    TareRow{"AskWCR_Tare", "ask-W-CR", "T\r", "W\r", "\n   0.00kg\r\n00\r\x03"},
                    TareRow{"AskWCR_Zero", "ask-W-CR", "Z\r", "W\r", "\n   0.00kg\r\n00\r\x03"},
                    TareRow{"AskEscP_Tare", "ask-ESC-P", "\x1bT", "\x1bP", "+     0.00 g  \r\n"},
                    TareRow{"AskEscP_Zero", "ask-ESC-P", "\x1bV", "\x1bP", "+     0.00 g  \r\n"},
                    TareRow{"StreamSTX_Tare", "stream-STX", "T", "",
                            "\x02\x22\x20\x20"
                            "000000000000\r"},
                    TareRow{"StreamSTX_Zero", "stream-STX", "Z", "",
                            "\x02\x22\x20\x20"
                            "000000000000\r"}),
    test::RowName());

}  // namespace
}  // namespace tolvek::sim
