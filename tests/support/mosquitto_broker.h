#pragma once
// A real MQTT broker for tests: Debian's mosquitto on a free loopback port, started and
// stopped by the test (stop() and start() keep the port, for a broker that goes away and comes
// back), optionally with one login and a TLS listener; and TopicWatch, a subscriber through
// libmosquitto that records what it receives. Every wait has a deadline.

#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/spawned_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tolvek::test {

// A port on loopback that nothing listens on now.
inline int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("no free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// Whether something accepts connections on the loopback port.
inline bool acceptsOn(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

// A second listener that speaks TLS with this certificate and key (PEM files).
struct BrokerTls {
    std::string certificateFile;
    std::string keyFile;
};

struct BrokerLoginRule {
    std::string user;  // empty: anyone connects without a login
    std::string password;
};

class MosquittoBroker {
  public:
    explicit MosquittoBroker(BrokerLoginRule login = {}, int port = 0, BrokerTls tls = {})
        : port_(port != 0 ? port : freeLoopbackPort()) {
        // Run as the test's own user: as root, mosquitto would otherwise drop to its own
        // user, which cannot read the test's folder.
        const passwd* self = ::getpwuid(::getuid());
        std::ofstream config(dir_.file("mosquitto.conf"));
        config << "listener " << port_ << " 127.0.0.1\n"
               << "user " << (self != nullptr ? self->pw_name : "root") << "\nlog_type all\n";
        if (!tls.certificateFile.empty()) {
            tlsPort_ = freeLoopbackPort();
            config << "listener " << tlsPort_ << " 127.0.0.1\ncertfile " << tls.certificateFile
                   << "\nkeyfile " << tls.keyFile << "\n";
        }
        if (login.user.empty()) {
            config << "allow_anonymous true\n";
        } else {
            const std::string passwords = dir_.file("passwords");
            LaunchPlan plan;
            plan.program = "mosquitto_passwd";
            plan.args = {"-c", "-b", passwords, login.user, login.password};
            SpawnedProcess made(plan);
            if (made.waitForExit() != 0) {
                throw std::runtime_error("mosquitto_passwd failed");
            }
            config << "allow_anonymous false\npassword_file " << passwords << "\n";
        }
        config.close();
        start();
    }

    int port() const { return port_; }
    int tlsPort() const { return tlsPort_; }
    // "mqtt://127.0.0.1:PORT/PREFIX"
    std::string address(std::string_view prefix) const {
        return "mqtt://127.0.0.1:" + std::to_string(port_) + "/" + std::string(prefix);
    }
    std::string logPath() const { return dir_.file("mosquitto.log"); }

    void start() {
        process_.emplace(
            LaunchPlan{"mosquitto", {"-c", dir_.file("mosquitto.conf")}, {}, false, logPath()});
        const auto listening = [this] {
            return acceptsOn(port_) && (tlsPort_ == 0 || acceptsOn(tlsPort_));
        };
        if (!waitUntil([&] { return listening() || !process_->running(); }) ||
            !process_->running()) {
            throw std::runtime_error("mosquitto did not start on port " + std::to_string(port_));
        }
    }

    void stop() {
        process_->signal(SIGTERM);
        process_->waitForExit();
        process_.reset();
    }

  private:
    TempDir dir_;
    int port_;
    int tlsPort_ = 0;
    std::optional<SpawnedProcess> process_;
};

struct BrokerMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
};

// A subscriber to `filter` (QoS 1) on the broker at the loopback port; connected and
// subscribed when constructed.
class TopicWatch {
  public:
    TopicWatch(int port, const std::string& filter) {
        mosquitto_lib_init();
        client_ = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(
            client_, [](mosquitto*, void* self, const mosquitto_message* m) {
                auto& watch = *static_cast<TopicWatch*>(self);
                const std::lock_guard lock(watch.mutex_);
                watch.messages_.push_back(
                    {m->topic, std::string(static_cast<const char*>(m->payload), m->payloadlen),
                     m->retain});
            });
        mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
            auto& watch = *static_cast<TopicWatch*>(self);
            const std::lock_guard lock(watch.mutex_);
            watch.subscribed_ = true;
        });
        if (mosquitto_connect(client_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS ||
            mosquitto_subscribe(client_, nullptr, filter.c_str(), 1) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS) {
            throw std::runtime_error("the test's subscriber cannot connect");
        }
        if (!waitUntil([this] {
                const std::lock_guard lock(mutex_);
                return subscribed_;
            })) {
            throw std::runtime_error("the test's subscription was not acknowledged");
        }
    }
    ~TopicWatch() {
        mosquitto_disconnect(client_);
        mosquitto_loop_stop(client_, false);
        mosquitto_destroy(client_);
        mosquitto_lib_cleanup();
    }
    TopicWatch(const TopicWatch&) = delete;
    TopicWatch& operator=(const TopicWatch&) = delete;

    std::vector<BrokerMessage> messages() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }
    // The payloads received on `topic`, oldest first.
    std::vector<std::string> payloads(std::string_view topic) const {
        std::vector<std::string> found;
        for (const BrokerMessage& message : messages()) {
            if (message.topic == topic) {
                found.push_back(message.payload);
            }
        }
        return found;
    }
    // Waits until a message on `topic` holds `part`.
    bool waitFor(std::string_view topic, std::string_view part,
                 std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
        return waitUntil(
            [&] {
                const std::vector<std::string> got = payloads(topic);
                return std::any_of(got.begin(), got.end(), [&](const std::string& p) {
                    return p.find(part) != std::string::npos;
                });
            },
            deadline);
    }
    void clear() {
        const std::lock_guard lock(mutex_);
        messages_.clear();
    }
    // Publishes as another client of the broker would (QoS 1).
    void publish(const std::string& topic, std::string_view payload, bool retain = false) {
        mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), 1, retain);
    }

  private:
    mosquitto* client_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<BrokerMessage> messages_;
    bool subscribed_ = false;
};

}  // namespace tolvek::test
