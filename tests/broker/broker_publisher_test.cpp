// The MQTT publisher against Debian's real mosquitto on loopback: what reaches a subscriber,
// what a late subscriber finds retained, the broker going away and coming back, a refused
// login, a broker that never answers, and the command topic.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "broker/broker_publisher.h"
#include "broker/broker_session.h"
#include "serve/recording_commands.h"
#include "support/mosquitto_broker.h"
#include "support/wait_until.h"

namespace tolvek {
namespace {

using namespace std::chrono_literals;
using test::MosquittoBroker;
using test::TopicWatch;
using test::waitUntil;

// The notes the publisher writes, as the program's standard error would show them.
class Notes {
  public:
    // The function holds `this`, so the Notes must outlive every publisher given it. The lock lets
    // a publisher write notes from a thread of its own while the test reads them.
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& line) {
            const std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
    }
    // Returns a copy made under the lock, so a caller can go through it while more notes come in.
    std::vector<std::string> lines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    // How many notes hold `part`.
    std::size_t count(std::string_view part) const {
        // A note counts once, however often it holds `part`.
        std::size_t found = 0;
        for (const std::string& line : lines()) {
            found += line.find(part) != std::string::npos ? 1 : 0;
        }
        return found;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Starts publishers with short retry times and keeps what they report. `states` and `notes` belong
// to the fixture, so they outlive the publishers, which are locals of the test bodies. Notes add
// up over a whole test, also when it starts a second publisher.
class BrokerPublisherTest : public testing::Test {
  protected:
    std::unique_ptr<BrokerPublisher> start(const std::string& address,
                                           ScaleCommandRequests* commands = nullptr,
                                           std::string password = {},
                                           std::string certificateFolder = {}) {
        BrokerSettings settings;
        // An address that does not parse makes std::get throw, which fails the test here.
        settings.address = std::get<BrokerAddress>(parseBrokerAddress(address));
        settings.password = std::move(password);
        settings.clientId = "tolvek1s-test";
        settings.certificateFolder = std::move(certificateFolder);
        settings.commands = commands;
        settings.states = &states;
        settings.note = notes.sink();
        settings.keepAliveSeconds = 5;  // the least the library takes
        // Short waits between attempts, so that the tests that wait for a reconnection or for
        // repeated refusals stay quick.
        settings.firstRetry = 50ms;
        settings.lastRetry = 200ms;
        settings.version = "9.9.9";
        return std::make_unique<BrokerPublisher>(std::move(settings));
    }

    // The value is JSON text, so callers compare it with its quotes, as "\"connected\"". Empty
    // when no field is named broker.
    std::string brokerState() const {
        for (const auto& [name, value] : states.fields()) {
            if (name == "broker") {
                return value;
            }
        }
        return {};
    }

    // Hands the publisher a save the way WeightSaves does, with the same statuses counted as
    // weights: E, M, D and F give true, O and - give false.
    static void publish(BrokerPublisher& publisher, char status, std::string_view saved) {
        const bool isWeight = std::string_view("EMDF").find(status) != std::string_view::npos;
        publisher.listener().published(
            PublishedWeight{status, saved, isWeight, std::chrono::system_clock::now()});
    }

    PublisherStates states;
    Notes notes;
};

TEST_F(BrokerPublisherTest, PublishesEverySaveAsJsonAndLeavesTheLastAndOnlineRetained) {
    MosquittoBroker broker;
    // Subscribed before the publisher starts, so it sees each message as it is sent and not just
    // the retained ones.
    TopicWatch watch(broker.port(), "shop/scale1/#");
    auto publisher = start(broker.address("shop/scale1"));
    // Both waits come before the first publication: while there is no connection a newer
    // publication supersedes the one waiting, and fewer than six messages would arrive.
    ASSERT_TRUE(watch.waitFor("shop/scale1/status", "online"));
    ASSERT_TRUE(waitUntil([&] { return brokerState() == "\"connected\""; }));
    // Told before the saves, since each document is expected to show COM1 as open.
    publisher->listener().portChecked("COM1", true);
    struct Row {
        char status;
        std::string_view saved;
        std::string_view json;
    };
    // Each fragment spans neighbouring fields, so it checks their order as well as their values.
    // The two rows with text 000000 differ in status alone: F is a weight, O is not.
    const Row rows[] = {
        {'E', "001250", R"("status":"E","text":"001250","isWeight":true)"},
        {'M', "001255", R"("status":"M","text":"001255","isWeight":true)"},
        {'D', "-00010", R"("status":"D","text":"-00010","isWeight":true)"},
        {'F', "000000", R"("status":"F","text":"000000","isWeight":true)"},
        {'O', "000000", R"("status":"O","text":"000000","isWeight":false)"},
        {'-', "- - - - - ", R"("status":"-","text":"- - - - - ","isWeight":false)"},
    };
    for (const Row& row : rows) {
        publish(*publisher, row.status, row.saved);
    }
    // The last row's message arrives after the others of its topic, so once it is here the list is
    // complete and can be counted.
    ASSERT_TRUE(watch.waitFor("shop/scale1/weight", rows[5].json));
    const std::vector<std::string> got = watch.payloads("shop/scale1/weight");
    ASSERT_EQ(got.size(), std::size(rows)) << "one message per publication, in order";
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NE(got[i].find(rows[i].json), std::string::npos) << got[i];
        // The comma ends the number, so that 1 would not also match 10 or 12.
        EXPECT_NE(got[i].find("\"sequence\":" + std::to_string(i + 1) + ","), std::string::npos);
        EXPECT_NE(got[i].find(R"("port":"COM1","portOpen":true,"broker":"connected")"),
                  std::string::npos)
            << got[i];
        // The closing brace shows that the version is the document's last field.
        EXPECT_NE(got[i].find(R"("version":"9.9.9"})"), std::string::npos) << got[i];
    }

    // Subscribes after all six publications, so what it gets can come just from what the broker
    // kept: one weight and the status.
    TopicWatch late(broker.port(), "shop/scale1/#");
    ASSERT_TRUE(late.waitFor("shop/scale1/weight", rows[5].json));
    ASSERT_TRUE(late.waitFor("shop/scale1/status", "online"));
    for (const test::BrokerMessage& message : late.messages()) {
        EXPECT_TRUE(message.retained) << message.topic;
    }
    EXPECT_EQ(late.payloads("shop/scale1/weight").size(), 1u) << "only the last is retained";

    // Destroying the publisher must announce offline to those listening, and leave it retained in
    // place of online for whoever subscribes later, as afterEnd does.
    publisher.reset();  // a clean end
    EXPECT_TRUE(watch.waitFor("shop/scale1/status", "offline"));
    TopicWatch afterEnd(broker.port(), "shop/scale1/status");
    EXPECT_TRUE(afterEnd.waitFor("shop/scale1/status", "offline"));
}

TEST_F(BrokerPublisherTest, BrokerAwayThenBackGetsTheCurrentStateAndCountsWhatWasSuperseded) {
    auto broker = std::make_unique<MosquittoBroker>();
    const int port = broker->port();
    auto publisher = start(broker->address("away"));
    {
        // Waiting for 000100 to arrive makes sure it was delivered before the broker stops, so it
        // cannot be counted among the dropped ones below.
        TopicWatch before(port, "away/#");
        publish(*publisher, 'E', "000100");
        ASSERT_TRUE(before.waitFor("away/weight", R"("text":"000100")"));
    }

    broker->stop();
    // The publisher must have noticed the loss first, so that the four weights that follow are
    // published without a connection.
    ASSERT_TRUE(waitUntil([&] { return brokerState() == "\"connecting\""; }));
    for (const char* weight : {"000200", "000300", "000400", "000500"}) {
        publish(*publisher, 'E', weight);  // the tick's side never waits for the broker
    }
    EXPECT_EQ(notes.count("cannot be reached"), 1u) << "the cause is told once";

    // The publisher keeps trying the address it was given, hence the same port. The new broker is
    // built before the old object is destroyed, so the port has to be free already after stop().
    broker = std::make_unique<MosquittoBroker>(test::BrokerLoginRule{}, port);  // same port
    TopicWatch watch(port, "away/#");
    ASSERT_TRUE(watch.waitFor("away/weight", R"("text":"000500")"));
    ASSERT_TRUE(watch.waitFor("away/status", "online"));
    EXPECT_EQ(watch.payloads("away/weight").size(), 1u) << "only the current state goes";
    // Of the four weights published while away, 000500 is the one sent; 000200, 000300 and 000400
    // were each replaced by the next, which makes 3.
    EXPECT_EQ(publisher->dropped(), 3u);
    EXPECT_NE(watch.payloads("away/weight").front().find(R"("brokerDropped":3)"),
              std::string::npos);
    EXPECT_EQ(brokerState(), "\"connected\"");
}

TEST_F(BrokerPublisherTest, LoginRefusedIsShownAndToldOnceThenTheRightPasswordConnects) {
    MosquittoBroker broker({"scales", "right horse"});
    // The address carries the user name alone; the password goes to start separately.
    const std::string address = "mqtt://scales@127.0.0.1:" + std::to_string(broker.port()) + "/l";
    {
        // The block ends this publisher before the one with the right password starts, so the two
        // never report to `states` at the same time.
        auto refused = start(address, nullptr, "wrong horse");
        ASSERT_TRUE(waitUntil([&] { return brokerState() == "\"refused\""; }));
        // Several refusals come meanwhile (it tries again every 50 to 200 ms here).
        ASSERT_TRUE(waitUntil([&] { return notes.count("refused the connection") == 1; }));
        // The text of the refusal is looked for in the newest note, which is why the wait above
        // comes first.
        EXPECT_NE(notes.lines().back().find("not authorised"), std::string::npos)
            << notes.lines().back();
        // A save during the refusal has nowhere to go; the publisher must take it and still end at
        // the close of the block.
        publish(*refused, 'E', "000001");
    }
    // Both passwords hold "horse", so one search covers the wrong and the right one.
    for (const std::string& line : notes.lines()) {
        EXPECT_EQ(line.find("horse"), std::string::npos) << "the password is never told";
    }
    auto accepted = start(address, nullptr, "right horse");
    EXPECT_TRUE(waitUntil([&] { return brokerState() == "\"connected\""; }));
}

TEST_F(BrokerPublisherTest, BrokerThatNeverAnswersIsDroppedAfterTheKeepAliveAndEndsPromptly) {
    // A listening socket that nobody accepts on: the system completes the connection, and the
    // CONNECT is never answered.
    const int mute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the initialisation, so bind picks a free one, and getsockname then
    // writes it into `address` for the publisher to use.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(mute, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(mute, 16), 0);
    ASSERT_EQ(::getsockname(mute, reinterpret_cast<sockaddr*>(&address), &size), 0);
    {
        auto publisher =
            start("mqtt://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/m");
        // Publishing many times over must not block, though none of these can be delivered.
        for (int i = 0; i < 200; ++i) {
            publish(*publisher, 'E', "000042");
        }
        EXPECT_TRUE(waitUntil([&] {
            // Naming mosquitto_loop in the text tells this end from a failed connect: the
            // connection itself was made, and it is the loop that gives up on it.
            return notes.count("cannot be reached (mosquitto_loop") == 1;
        })) << "the keep-alive (5 s here) ends a connection that was never answered";
        EXPECT_EQ(brokerState(), "\"connecting\"");
    }  // ends without waiting on the broker: a hang here fails the test by its time limit
    ::close(mute);
}

TEST_F(BrokerPublisherTest, AbsentAtStartIsToldOnceAndConnectsWhenTheBrokerComes) {
    // Nobody listens on this port yet, so the first attempts are refused by the system.
    const int port = test::freeLoopbackPort();
    auto publisher = start("mqtt://127.0.0.1:" + std::to_string(port) + "/late");
    // Published before there was any connection; the publisher must hold it and send it once the
    // broker is there.
    publish(*publisher, 'E', "000777");
    ASSERT_TRUE(waitUntil([&] { return notes.count("Connection refused") == 1; }))
        << (notes.lines().empty() ? "" : notes.lines().front());
    MosquittoBroker broker({}, port);
    TopicWatch watch(port, "late/#");
    EXPECT_TRUE(watch.waitFor("late/weight", R"("text":"000777")"));
    // Attempts went on being refused until the broker came, yet the same cause gives one note.
    EXPECT_EQ(notes.count("Connection refused"), 1u);
    EXPECT_EQ(notes.count("connected to the broker"), 1u);
}

// Runs a command of OpenSSL's in `dir`.
void openssl(const test::TempDir& dir, std::vector<std::string> args) {
    test::LaunchPlan plan;
    // A shell is needed for the cd, which lets the arguments name files relative to `dir`. Each
    // argument is put in single quotes, so one with blanks stays whole, but none may hold a single
    // quote itself.
    plan.program = "sh";
    std::string line = "cd '" + dir.path().string() + "' && openssl";
    for (const std::string& arg : args) {
        line += " '" + arg + "'";
    }
    plan.args = {"-c", line};
    plan.outputPath = dir.file("openssl.log");
    test::SpawnedProcess run(plan);
    ASSERT_EQ(run.waitForExit(std::chrono::seconds(60)), 0)
        << test::readBytes(dir.file("openssl.log"));
}

TEST_F(BrokerPublisherTest, MqttsConnectsOnlyToABrokerWhoseCertificateIsTrusted) {
    // A certificate authority of the test's own, and the broker's certificate for 127.0.0.1.
    test::TempDir pki;
    // The order matters: the authority's key and certificate come first, then the broker's key and
    // request, and last the authority signs the request.
    openssl(pki, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                  "ca.crt", "-days", "2", "-subj", "/CN=tolvek test authority"});
    openssl(pki, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "broker.key", "-out",
                  "broker.csr", "-subj", "/CN=127.0.0.1"});
    // The client checks the host it connects to against this name. The address is an IP, so it has
    // to be an IP entry, and it is given at signing through -extfile.
    test::writeBytes(pki.file("names.ext"), "subjectAltName=IP:127.0.0.1\n");
    openssl(pki, {"x509", "-req", "-in", "broker.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                  "-CAcreateserial", "-out", "broker.crt", "-days", "2", "-extfile", "names.ext"});
    std::filesystem::create_directory(pki.path() / "trusted");
    std::filesystem::create_directory(pki.path() / "untrusted");
    std::filesystem::copy_file(pki.path() / "ca.crt", pki.path() / "trusted" / "ca.crt");
    // OpenSSL finds an authority in a folder by a file name made from the subject's hash. rehash
    // adds that name; with ca.crt alone the folder would not serve. The other folder stays empty.
    openssl(pki, {"rehash", "trusted"});

    MosquittoBroker broker({}, 0, {pki.file("broker.crt"), pki.file("broker.key")});
    TopicWatch watch(broker.port(), "tls/#");  // the plain listener
    const std::string address = "mqtts://127.0.0.1:" + std::to_string(broker.tlsPort()) + "/tls";
    {
        auto untrusting = start(address, nullptr, {}, pki.file("untrusted"));
        ASSERT_TRUE(waitUntil([&] { return notes.count("cannot be reached") == 1; }));
        EXPECT_EQ(brokerState(), "\"connecting\"");
        // The watch uses the plain listener of the same broker, so it would see a status had the
        // publisher got through.
        EXPECT_TRUE(watch.payloads("tls/status").empty());
    }
    auto trusting = start(address, nullptr, {}, pki.file("trusted"));
    EXPECT_TRUE(watch.waitFor("tls/status", "online"));
}

TEST_F(BrokerPublisherTest, MqttsWithoutTlsInTheLibraryIsRefusedAtStart) {
    try {
        // The failure must come out of the constructor, as an exception, and not later as a note.
        // It names the library's call and the address that was asked for.
        start("mqtts://127.0.0.1:8883/x");  // no certificate folder: as the Windows build
        FAIL() << "mqtts:// started";
    } catch (const BrokerFailure& failure) {
        EXPECT_EQ(failure.call(), "mosquitto_tls_set");
        EXPECT_NE(failure.message().find("mqtts://127.0.0.1:8883/x"), std::string::npos);
    }
}

TEST_F(BrokerPublisherTest, CommandTopicTakesTareZeroAndRequestAndIgnoresTheRest) {
    MosquittoBroker broker;
    TopicWatch watch(broker.port(), "c/#");
    // A retained command would come again with every connection: it is never taken.
    watch.publish("c/command", "tare", true);
    test::RecordingCommands commands;
    auto publisher = start(broker.address("c"), &commands);
    // Clearing it before this note could remove the message before the publisher had seen it, and
    // nothing would be tested.
    ASSERT_TRUE(waitUntil([&] { return notes.count("retained") == 1; }));
    // An empty retained message makes the broker forget the one it kept.
    watch.publish("c/command", "", true);  // clears it
    watch.publish("c/command", "reboot");
    watch.publish("c/command", "format c:");
    watch.publish("c/command", "tare");
    // Upper case and a line end are accepted: this is expected to be asked as "zero".
    watch.publish("c/command", "ZERO\r\n");
    watch.publish("c/command", "request");
    std::string asked;
    EXPECT_TRUE(waitUntil([&] {
        const std::string more = commands.takeAsked();
        // Commands may come over several polls, so the pieces are joined, with a blank just
        // between two that are not empty: "tare", "" and "zero request" give "tare zero request".
        // The exact match also shows that the retained tare and the unknown words were not taken.
        asked += (asked.empty() || more.empty() ? "" : " ") + more;
        return asked == "tare zero request";
    })) << asked;
    // Two unknown commands were sent, and one note covers both.
    EXPECT_EQ(notes.count("only tare, zero and request"), 1u) << "told once";
    for (const std::string& line : notes.lines()) {
        EXPECT_EQ(line.find("format"), std::string::npos) << "what was sent is not echoed";
    }
}

TEST_F(BrokerPublisherTest, CommandTopicIsReadOnlyWhenTheOptionAsksForIt) {
    MosquittoBroker broker;
    test::RecordingCommands commands;
    // Starts from the program's Options through startBrokerPublisher, since the option is what is
    // tested. Both publishers get the same `commands`, so a command taken by either would show
    // there.
    const auto started = [&](const std::string& prefix, bool asked) {
        Options options;
        options.broker.address =
            std::get<BrokerAddress>(parseBrokerAddress(broker.address(prefix)));
        options.broker.commands = asked;
        // Each folder's key gives its copy a client name of its own.
        const std::uint64_t folderKey = asked ? 7 : 8;
        return startBrokerPublisher(
            PublisherContext{options, &commands, states, folderKey, notes.sink()});
    };
    TopicWatch watch(broker.port(), "#");
    const auto unasked = started("plain", false);
    const auto asked = started("commanded", true);
    // Both must be online before the commands are sent, or a command could pass before its reader
    // is there.
    ASSERT_TRUE(watch.waitFor("plain/status", "online"));
    ASSERT_TRUE(watch.waitFor("commanded/status", "online"));
    watch.publish("plain/command", "tare");
    watch.publish("commanded/command", "zero");  // after the tare: the broker keeps the order
    ASSERT_TRUE(waitUntil([&] { return commands.takeAsked() == "zero"; }));
    EXPECT_EQ(commands.takeAsked(), "");
}

}  // namespace
}  // namespace tolvek
