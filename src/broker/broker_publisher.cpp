/*
 * Publishes the records of a board to an MQTT broker and hands commands that arrive there to the
 * scale. One feeder thread does the sending: the board's wake and the session's callbacks set
 * flags under mutex_ and notify it, and it then reads the board and publishes outside that lock.
 * Message numbers stay in inFlight_ from the publish to the acknowledgement, which limits the
 * sending and lets a new connection wait for older messages. Code that needs both mutexes takes
 * mutex_ first, then flightMutex_. The end runs in a fixed order: feeder, offline status, session.
 */
#include "broker/broker_publisher.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "base/ascii_case.h"
#include "broker/broker_session.h"
#include "broker/broker_system.h"
#include "weight/json_text.h"
#include "weight/publication_board.h"
#include "weight/weight_json.h"

namespace tolvek {
namespace {

constexpr std::string_view kOnline = "online";
constexpr std::string_view kOffline = "offline";
// How long a new connection waits for the last one's unacknowledged messages to be taken.
constexpr std::chrono::seconds kResendWait{5};

// "tare", "zero" or "request", with spaces and line ends around it and in any letter case.
std::optional<ScaleCommand> commandNamed(std::string_view payload) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!payload.empty() && space(payload.front())) {
        payload.remove_prefix(1);
    }
    while (!payload.empty() && space(payload.back())) {
        payload.remove_suffix(1);
    }
    for (const ScaleCommand command :
         {ScaleCommand::Tare, ScaleCommand::Zero, ScaleCommand::Request}) {
        if (equalIgnoringAsciiCase(payload, scaleCommandName(command))) {
            return command;
        }
    }
    return std::nullopt;
}

}  // namespace

// The board's wake, the feeder and the session all keep the address of this object, so it must
// stay in one place; BrokerPublisher holds it by pointer.
class BrokerPublisher::Running final : private BrokerEvents {
  public:
    explicit Running(BrokerSettings settings);
    ~Running() override;

    PublicationBoard board;
    std::string startedText;
    // Atomic because the feeder adds to it while dropped() may read it from another thread.
    std::atomic<std::uint64_t> droppedCount{0};

  private:
    void connected() noexcept override;
    void refused(const std::string& reason) noexcept override;
    void disconnected(const std::string& cause) noexcept override;
    void delivered(int messageId) noexcept override;
    void received(std::string_view topic, std::string_view payload,
                  bool retained) noexcept override;

    void feed();
    // Whether messages of an earlier connection still wait for their acknowledgement; called
    // with mutex_ held.
    bool awaitingOld();
    void send(bool freshConnection);
    bool sendRecord(const PublicationRecord& record, const PortRecord& port);
    std::optional<int> sendCounted(const std::string& topic, std::string_view payload);
    void tellOnce(const std::string& text);
    void showState(std::string_view state);
    void drop(std::uint64_t count);

    // Declared ahead of the address text and the topics, which the constructor builds from it:
    // members are initialised in the order of declaration.
    const BrokerSettings settings_;
    const std::string where_;  // the address as the notes show it
    const std::string weightTopic_;
    const std::string statusTopic_;
    const std::string commandTopic_;

    // The feeder's flags; held only to read or set them, never across a call of the library.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool boardWoke_ = false;
    // Set by connected() and taken back by the feeder when it sends the online status and the
    // newest record.
    bool freshConnection_ = false;
    bool acknowledged_ = false;
    bool connected_ = false;
    std::chrono::steady_clock::time_point freshDeadline_;

    // Messages the broker has not acknowledged yet; held across a publish, so that an
    // acknowledgement arriving at once finds its number.
    std::mutex flightMutex_;
    std::set<int> inFlight_;

    // The session's thread alone.
    std::set<std::string> told_;
    // Set by a refusal and cleared only by a successful connection.
    bool refusedNow_ = false;

    std::uint64_t sent_ = 0;  // the feeder's: the last sequence sent

    std::unique_ptr<BrokerSession> session_;
    std::thread feeder_;
};

BrokerPublisher::Running::Running(BrokerSettings settings)
    : settings_(std::move(settings)),
      where_(brokerAddressText(settings_.address)),
      weightTopic_(brokerTopic(settings_.address, "weight")),
      statusTopic_(brokerTopic(settings_.address, "status")),
      commandTopic_(brokerTopic(settings_.address, "command")) {
    startedText = "publishing to " + where_ + " as " + settings_.clientId;
    showState("connecting");
    // Adds nothing, but writes the count 0 into the states before anything can be lost.
    drop(0);
    board.setWake([this] {
        {
            const std::lock_guard lock(mutex_);
            // Set under the lock so that a wake cannot fall between the feeder's test of the flag
            // and its sleep.
            boardWoke_ = true;
        }
        changed_.notify_one();
    });
    BrokerLogin login;
    login.address = settings_.address;
    login.password = settings_.password;
    login.clientId = settings_.clientId;
    login.certificateFolder = settings_.certificateFolder;
    login.willTopic = statusTopic_;
    login.willPayload = kOffline;
    // Without a command target the topic is not subscribed to at all.
    if (settings_.commands != nullptr) {
        login.subscriptions.push_back(commandTopic_);
    }
    login.keepAliveSeconds = settings_.keepAliveSeconds;
    login.firstRetry = settings_.firstRetry;
    login.lastRetry = settings_.lastRetry;
    // The session comes after the state its callbacks use, and before the feeder, which publishes
    // through session_.
    session_ = std::make_unique<BrokerSession>(login, static_cast<BrokerEvents&>(*this));
    feeder_ = std::thread([this] { feed(); });
}

BrokerPublisher::Running::~Running() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Once the feeder has ended nothing else publishes records, so no weight can follow the
    // offline status.
    feeder_.join();
    // A clean end: "offline" is left retained, then the goodbye keeps the will from being
    // published as well.
    const auto deadline = std::chrono::steady_clock::now() + settings_.endWait;
    const bool connected = [this] {
        const std::lock_guard lock(mutex_);
        return connected_;
    }();
    // Without a connection, or when the library does not take the message, there is no number to
    // wait for and the wait is skipped.
    if (const std::optional<int> offline =
            connected ? sendCounted(statusTopic_, kOffline) : std::nullopt) {
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, deadline, [this, id = *offline] {
            // Taken while mutex_ is held. This cannot deadlock with delivered(), which releases
            // flightMutex_ before it locks mutex_.
            const std::lock_guard flight(flightMutex_);
            return inFlight_.count(id) == 0;
        });
    }
    // The goodbye gets what is left of endWait but at least 100 ms: with 40 ms left, or a deadline
    // already past, it still gets 100.
    session_->finish(std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now()),
                              std::chrono::milliseconds(100)));
    // Ended here in the body, while every member that a callback may touch still exists.
    session_.reset();
}

void BrokerPublisher::Running::feed() {
    std::unique_lock lock(mutex_);
    while (true) {
        // A new connection first lets the library send again what the last one left
        // unacknowledged, so that nothing older lands after the current state.
        if (freshConnection_ && awaitingOld()) {
            changed_.wait_until(lock, freshDeadline_,
                                [this] { return stopping_ || acknowledged_ || !connected_; });
        } else {
            changed_.wait(lock, [this] {
                return stopping_ || boardWoke_ || freshConnection_ || acknowledged_;
            });
        }
        if (stopping_) {
            return;
        }
        // Both flags are cleared before the board is read and while the lock is held, so whatever
        // arrives during send() sets them again and the next wait returns at once.
        boardWoke_ = false;
        acknowledged_ = false;
        if (!connected_) {
            continue;  // the board keeps what comes; the next connection sends the newest
        }
        // Tested again after the wait, because one acknowledgement may leave others open: with
        // three old messages the first answer still leaves two. It also covers a connection that
        // became fresh during the plain wait.
        if (freshConnection_ && awaitingOld()) {
            continue;
        }
        const bool fresh = std::exchange(freshConnection_, false);
        // Publishing and reading the board happen without mutex_, so callbacks can set their flags
        // meanwhile and are not held up by a send.
        lock.unlock();
        send(fresh);
        lock.lock();
    }
}

bool BrokerPublisher::Running::awaitingOld() {
    const std::lock_guard flight(flightMutex_);
    if (inFlight_.empty()) {
        return false;
    }
    if (std::chrono::steady_clock::now() < freshDeadline_) {
        return true;
    }
    // Emptying the set also frees the places that the limit in send() counts. A late
    // acknowledgement then finds no number to erase, which does no harm.
    inFlight_.clear();  // not acknowledged in time: taken as lost
    return false;
}

void BrokerPublisher::Running::send(bool freshConnection) {
    board.wakeTaken();
    if (freshConnection) {
        // Sent first, to replace an offline that the will or an earlier end left on the status
        // topic. No limit is tested in this branch, because awaitingOld() has just found or made
        // inFlight_ empty.
        sendCounted(statusTopic_, kOnline);
        const BoardView view = board.readNewest();
        if (view.last) {
            // The test keeps the unsigned subtraction from wrapping when the newest record was
            // sent before. With sent_ at 7 and a newest record 12, 12 - 7 - 1 = 4 records, 8 to
            // 11, are passed over.
            if (view.last->sequence > sent_ + 1) {
                drop(view.last->sequence - sent_ - 1);
            }
            // A record that went out on the last connection is sent again here, so the new
            // connection starts with the current weight even when nothing has changed.
            if (sendRecord(*view.last, view.port)) {
                sent_ = std::max(sent_, view.last->sequence);
            }
        }
        return;
    }
    const BoardView view = board.read(sent_);
    for (const PublicationRecord& record : view.newer) {
        {
            // Held for the test only: sendRecord() locks the same mutex again through
            // sendCounted(), and a std::mutex must not be locked twice by one thread.
            const std::lock_guard flight(flightMutex_);
            if (inFlight_.size() >= static_cast<std::size_t>(kMostInFlight)) {
                return;  // an acknowledgement wakes the feeder again
            }
        }
        if (record.sequence > sent_ + 1) {
            drop(record.sequence - sent_ - 1);  // the ring moved past them
        }
        if (!sendRecord(record, view.port)) {
            return;  // refused by the library: the next connection sends the newest
        }
        // Moves only after the library took the record, so one held back by the limit is asked for
        // again at the next read.
        sent_ = record.sequence;
    }
}

bool BrokerPublisher::Running::sendRecord(const PublicationRecord& record, const PortRecord& port) {
    // The JSON is built at the moment of sending, so a record sent again after a reconnect carries
    // the new time and the current state fields.
    const std::string json = weightJson(
        record, port, std::chrono::system_clock::now(), settings_.version,
        settings_.states != nullptr ? settings_.states->fields() : std::vector<PublisherField>{});
    return sendCounted(weightTopic_, json).has_value();
}

// Returns the message's number, or nothing when the library did not take it, in which case nothing
// is counted. The number stays in inFlight_ until delivered() erases it or awaitingOld() gives it
// up.
std::optional<int> BrokerPublisher::Running::sendCounted(const std::string& topic,
                                                         std::string_view payload) {
    const std::lock_guard flight(flightMutex_);
    const std::optional<int> id = session_->publish(topic, payload, true);
    if (id) {
        inFlight_.insert(*id);
    }
    return id;
}

// Like the other callbacks this is noexcept, so an exception that leaves the note function would
// end the program.
void BrokerPublisher::Running::connected() noexcept {
    {
        const std::lock_guard lock(mutex_);
        connected_ = true;
        freshConnection_ = true;
        freshDeadline_ = std::chrono::steady_clock::now() + kResendWait;
    }
    changed_.notify_all();
    refusedNow_ = false;
    showState("connected");
    told_.clear();  // a later outage is told again
    if (settings_.note) {
        settings_.note("connected to the broker " + where_);
    }
}

void BrokerPublisher::Running::refused(const std::string& reason) noexcept {
    // Remembered so that a disconnected() that follows leaves the shown state at refused.
    refusedNow_ = true;
    showState("refused");
    tellOnce("the broker " + where_ + " refused the connection: " + reason);
}

void BrokerPublisher::Running::disconnected(const std::string& cause) noexcept {
    {
        const std::lock_guard lock(mutex_);
        connected_ = false;
    }
    changed_.notify_all();
    // After a refusal the state stays refused through further failed attempts, until a connection
    // succeeds.
    if (!refusedNow_) {
        showState("connecting");
    }
    if (!cause.empty()) {
        tellOnce("the broker " + where_ + " cannot be reached (" + cause +
                 "); trying again within 30 s");
    }
}

void BrokerPublisher::Running::delivered(int messageId) noexcept {
    {
        const std::lock_guard flight(flightMutex_);
        inFlight_.erase(messageId);
    }
    {
        // Locking mutex_ after the erase matters to the destructor's wait: it has either seen the
        // number gone or is already asleep when the notice comes.
        const std::lock_guard lock(mutex_);
        acknowledged_ = true;
    }
    changed_.notify_all();
}

void BrokerPublisher::Running::received(std::string_view topic, std::string_view payload,
                                        bool retained) noexcept {
    if (settings_.commands == nullptr || topic != commandTopic_) {
        return;
    }
    // A broker hands a retained message to each new subscription, so a retained tare would be
    // carried out again after every reconnect.
    if (retained) {
        tellOnce("ignored a retained message on " + commandTopic_ +
                 ": a command is never retained");
        return;
    }
    const std::optional<ScaleCommand> command = commandNamed(payload);
    if (!command) {
        // The payload is left out of the note, so a stream of different wrong messages gives one
        // line and one entry in told_.
        tellOnce("ignored a message on " + commandTopic_ + ": only tare, zero and request");
        return;
    }
    const std::string name(scaleCommandName(*command));
    switch (settings_.commands->request(*command)) {
        case CommandAnswer::Queued:
            break;
        case CommandAnswer::NotAvailable:
            tellOnce("ignored " + name + " on " + commandTopic_ +
                     ": the scale profile has no such command");
            break;
        case CommandAnswer::PortClosed:
            tellOnce("ignored " + name + " on " + commandTopic_ + ": the port is closed");
            break;
    }
}

void BrokerPublisher::Running::tellOnce(const std::string& text) {
    // insert() reports whether the text is new, so each distinct text is passed on once until
    // connected() empties the set.
    if (settings_.note && told_.insert(text).second) {
        settings_.note(text);
    }
}

void BrokerPublisher::Running::showState(std::string_view state) {
    if (settings_.states != nullptr) {
        // States are stored as JSON: a text has to go through jsonString, while the count in
        // drop() is already a valid number as plain digits.
        settings_.states->set("broker", jsonString(state));
    }
}

void BrokerPublisher::Running::drop(std::uint64_t count) {
    // The atomic addition returns the new total in the same step, so no second read is needed.
    const std::uint64_t total = droppedCount += count;
    if (settings_.states != nullptr) {
        settings_.states->set("brokerDropped", std::to_string(total));
    }
}

BrokerPublisher::BrokerPublisher(BrokerSettings settings)
    : running_(std::make_unique<Running>(std::move(settings))) {}

// Defined here, where Running is a complete type; the unique_ptr needs that to delete it.
BrokerPublisher::~BrokerPublisher() = default;

PublicationListener& BrokerPublisher::listener() {
    // The reference points into Running and ends with the publisher, so the listener must not be
    // used after that.
    return running_->board;
}

std::string BrokerPublisher::startedText() const {
    return running_->startedText;
}

std::uint64_t BrokerPublisher::dropped() const {
    return running_->droppedCount.load();
}

namespace {

// The first line of the password file, without its line end.
std::string passwordFrom(const std::string& path) {
    // Always throws, so the code after a failed open needs no return of its own.
    const auto fail = [&path](const char* call) {
        throw BrokerFailure("Cannot read the broker's password from " + path + " (" + call + ": " +
                                std::generic_category().message(errno) + ")",
                            call);
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (file == nullptr) {
        fail("fopen");
    }
    std::string password;
    // c is an int so that the byte 0xFF stays distinct from EOF.
    for (int c = std::fgetc(file.get()); c != EOF && c != '\n'; c = std::fgetc(file.get())) {
        if (password.size() >= 65535) {
            break;  // the most MQTT carries
        }
        password.push_back(static_cast<char>(c));
    }
    // fgetc gives EOF for a read error as well as for the end of the file; only ferror tells them
    // apart, and without it a cut password would be used.
    if (std::ferror(file.get())) {
        fail("fgetc");
    }
    // Handles a file with CR LF line ends, where secret CR LF gives secret. One carriage return is
    // removed; other blanks stay part of the password.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return password;
}

}  // namespace

std::unique_ptr<PublicationService> startBrokerPublisher(const PublisherContext& context) {
    const BrokerOptions& options = context.options.broker;
    if (!options.address) {
        // No address means that publishing was not asked for, so the result is null and not a
        // failure.
        return nullptr;
    }
    BrokerSettings settings;
    settings.address = *options.address;
    if (!options.passwordFile.empty()) {
        settings.password = passwordFrom(options.passwordFile);
    }
    settings.clientId = brokerClientId(hostName(), context.folderKey);
    settings.certificateFolder = trustedCertificateFolder();
    // Only the address is kept, so the states must outlive the publisher; the same holds for the
    // commands below.
    settings.states = &context.states;
    settings.note = context.note;
    if (options.commands) {
        settings.commands = context.commands;
        // A profile without commands does not stop the start: the weight is still published, and
        // the note says that the command topic is not read.
        if (context.commands == nullptr && context.note) {
            context.note("--mqtt-commands: the scale profile has no tare, zero or request, so " +
                         brokerTopic(*options.address, "command") + " is not read");
        }
    }
    return std::make_unique<BrokerPublisher>(std::move(settings));
}

}  // namespace tolvek
