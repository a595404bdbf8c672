#include "broker/broker_session.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "broker/broker_system.h"
#include "broker/mosquitto_library.h"

namespace tolvek {
namespace {

// How long one turn of the connection waits for the network; the keep-alive and the end are
// looked at between turns.
constexpr int kTurnMilliseconds = 1000;

// libmosquitto, loaded and its global state set up once for the process; a BrokerFailure
// when it cannot be loaded.
const MosquittoLibrary& libraryReady() {
    struct Ready {
        explicit Ready(const MosquittoLibrary& library) : library(library) {
            library.mosquitto_lib_init();
        }
        ~Ready() { library.mosquitto_lib_cleanup(); }
        const MosquittoLibrary& library;
    };
    static const Ready ready(mosquittoLibrary());
    return ready.library;
}

// The library's text for `rc`; for an error of the system, the system's text for it.
std::string errorText(const MosquittoLibrary& library, int rc, int savedErrno) {
    return rc == MOSQ_ERR_ERRNO ? networkErrorText(savedErrno) : library.mosquitto_strerror(rc);
}

}  // namespace

struct BrokerSession::Running {
    Running(const BrokerLogin& login, BrokerEvents& events)
        : library(libraryReady()),
          login(login),
          events(events),
          client(nullptr, library.mosquitto_destroy) {}

    void run();
    void waitBeforeRetry();
    bool stopDue();

    const MosquittoLibrary& library;
    const BrokerLogin login;
    BrokerEvents& events;
    std::unique_ptr<mosquitto, void (*)(mosquitto*)> client;
    std::chrono::milliseconds retry{0};

    std::mutex mutex;
    std::condition_variable stopAsked;
    bool stopping = false;
    std::chrono::steady_clock::time_point stopDeadline;
    std::thread thread;
};

BrokerSession::BrokerSession(const BrokerLogin& login, BrokerEvents& events)
    : running_(std::make_unique<Running>(login, events)) {
    Running& r = *running_;
    const MosquittoLibrary& library = r.library;
    const auto check = [&login, &library](int rc, const char* call) {
        if (rc != MOSQ_ERR_SUCCESS) {
            throw BrokerFailure("Cannot use the MQTT broker " + brokerAddressText(login.address) +
                                    " (" + call + ": " + library.mosquitto_strerror(rc) + ")",
                                call);
        }
    };
    r.client.reset(library.mosquitto_new(login.clientId.c_str(), true, &r));
    if (r.client == nullptr) {
        check(errno == ENOMEM ? MOSQ_ERR_NOMEM : MOSQ_ERR_INVAL, "mosquitto_new");
    }
    mosquitto* client = r.client.get();
    check(library.mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311),
          "mosquitto_int_option");
    // Publications are handed over from another thread: the library wakes its loop for them.
    check(library.mosquitto_threaded_set(client, true), "mosquitto_threaded_set");
    if (!login.address.user.empty()) {
        check(library.mosquitto_username_pw_set(
                  client, login.address.user.c_str(),
                  login.password.empty() ? nullptr : login.password.c_str()),
              "mosquitto_username_pw_set");
    }
    check(library.mosquitto_will_set(client, login.willTopic.c_str(),
                                     static_cast<int>(login.willPayload.size()),
                                     login.willPayload.data(), 1, true),
          "mosquitto_will_set");
    if (login.address.tls) {
        const std::string& folder = login.certificateFolder;
        check(folder.empty() ? MOSQ_ERR_NOT_SUPPORTED
                             : library.mosquitto_tls_set(client, nullptr, folder.c_str(), nullptr,
                                                         nullptr, nullptr),
              "mosquitto_tls_set");
    }
    library.mosquitto_connect_callback_set(client, [](mosquitto* c, void* data, int rc) {
        Running& self = *static_cast<Running*>(data);
        if (rc != 0) {
            self.events.refused(self.library.mosquitto_connack_string(rc));
            return;
        }
        self.retry = std::chrono::milliseconds(0);
        for (const std::string& topic : self.login.subscriptions) {
            self.library.mosquitto_subscribe(c, nullptr, topic.c_str(), 1);
        }
        self.events.connected();
    });
    library.mosquitto_publish_callback_set(client, [](mosquitto*, void* data, int messageId) {
        static_cast<Running*>(data)->events.delivered(messageId);
    });
    library.mosquitto_message_callback_set(
        client, [](mosquitto*, void* data, const mosquitto_message* message) {
            const std::string_view payload(static_cast<const char*>(message->payload),
                                           static_cast<std::size_t>(message->payloadlen));
            static_cast<Running*>(data)->events.received(message->topic, payload, message->retain);
        });
    r.thread = std::thread([&r] { r.run(); });
}

BrokerSession::~BrokerSession() {
    finish(std::chrono::milliseconds(0));
}

void BrokerSession::Running::run() {
    while (!stopDue()) {
        int rc = library.mosquitto_connect_async(client.get(), login.address.host.c_str(),
                                                 login.address.port, login.keepAliveSeconds);
        int savedErrno = errno;
        const char* call = "mosquitto_connect_async";
        while (rc == MOSQ_ERR_SUCCESS && !stopDue()) {
            rc = library.mosquitto_loop(client.get(), kTurnMilliseconds, 1);
            savedErrno = errno;
            call = "mosquitto_loop";
        }
        if (stopDue()) {
            break;
        }
        // A refusal was told when the broker answered.
        events.disconnected(rc == MOSQ_ERR_CONN_REFUSED
                                ? std::string()
                                : std::string(call) + ": " + errorText(library, rc, savedErrno));
        waitBeforeRetry();
    }
}

void BrokerSession::Running::waitBeforeRetry() {
    retry = std::clamp(retry * 2, login.firstRetry, login.lastRetry);
    std::unique_lock lock(mutex);
    stopAsked.wait_for(lock, retry, [this] { return stopping; });
}

bool BrokerSession::Running::stopDue() {
    const std::lock_guard lock(mutex);
    if (!stopping) {
        return false;
    }
    // Once asked to stop, the connection runs on until the goodbye has gone out (the library
    // then reports no connection) or the wait is over.
    return library.mosquitto_want_write(client.get()) == false ||
           std::chrono::steady_clock::now() >= stopDeadline;
}

std::optional<int> BrokerSession::publish(const std::string& topic, std::string_view payload,
                                          bool retain) {
    int messageId = 0;
    const int rc = running_->library.mosquitto_publish(
        running_->client.get(), &messageId, topic.c_str(), static_cast<int>(payload.size()),
        payload.data(), 1, retain);
    // Without a connection the library keeps the message for the next one.
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN) {
        return std::nullopt;
    }
    return messageId;
}

void BrokerSession::finish(std::chrono::milliseconds wait) {
    Running& r = *running_;
    if (!r.thread.joinable()) {
        return;
    }
    {
        // The goodbye is queued under the lock, so that the thread, seeing the stop, also sees
        // it waiting to go out.
        const std::lock_guard lock(r.mutex);
        r.stopping = true;
        r.stopDeadline = std::chrono::steady_clock::now() + wait;
        r.library.mosquitto_disconnect(r.client.get());
    }
    r.stopAsked.notify_all();
    r.thread.join();
}

}  // namespace tolvek
