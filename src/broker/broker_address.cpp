/*
 * Turns the text given to --mqtt into a BrokerAddress or a refusal line, and builds the shown
 * address, the topics and the client's name from such values. Parsing cuts the text in a fixed
 * order: scheme, prefix, user, then host and port, each step working on what the last one left.
 * The first fault met decides the refusal, which does not repeat the text that was given.
 */
#include "broker/broker_address.h"

#include <algorithm>

#include "app/one_copy.h"

namespace tolvek {
namespace {

constexpr std::string_view kUsage =
    "--mqtt needs a broker address: --mqtt mqtt://[USER@]HOST[:PORT]/PREFIX (or mqtts:// for "
    "TLS), e.g. --mqtt mqtt://192.168.0.5/shop/scale1";

std::string refused(std::string_view why) {
    std::string text(kUsage);
    text += " (";
    text += why;
    text += ")";
    return text;
}

bool digitsOnly(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::variant<BrokerAddress, std::string> parseBrokerAddress(std::string_view text) {
    BrokerAddress address;
    if (text.starts_with("mqtt://")) {
        text.remove_prefix(7);
    } else if (text.starts_with("mqtts://")) {
        text.remove_prefix(8);
        address.tls = true;
        address.port = 8883;
    } else {
        return std::string(kUsage);
    }
    // The first slash after the scheme ends the host part, and later ones belong to the prefix:
    // h:1884/shop/scale1 splits into h:1884 and shop/scale1.
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos || slash + 1 == text.size()) {
        return refused("a topic prefix is needed after the host");
    }
    std::string_view authority = text.substr(0, slash);
    const std::string_view prefix = text.substr(slash + 1);
    // Splitting at the last @ leaves any extra one in the user, where it is refused: a@b@h gives
    // the user a@b, not a host b@h.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        if (user.find(':') != std::string_view::npos) {
            return refused(
                "a password goes in a file named by --mqtt-password-file, never in "
                "the address");
        }
        if (user.empty() || user.find('@') != std::string_view::npos) {
            return refused("the user is empty or holds an @");
        }
        address.user = user;
        authority.remove_prefix(at + 1);
    }
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return refused("an IPv6 host goes in brackets: [fd00::5]");
        }
        // Colons inside the brackets belong to the host, so only what follows the bracket can name
        // a port: [fd00::5]:8884 gives the host fd00::5 and the port 8884.
        address.host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            return std::string(kUsage);
        }
        port = after.empty() ? after : after.substr(1);
        // Without this test a lone colon would pass as no port given, because port is empty in
        // both cases.
        if (after == ":") {
            return refused("the port is empty");
        }
    } else {
        const std::size_t colon = authority.find(':');
        address.host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            // A second colon means an IPv6 address without brackets: fd00::5 would split into the
            // host fd00 and the port :5.
            if (port.empty() || port.find(':') != std::string_view::npos) {
                return refused("an IPv6 host goes in brackets: [fd00::5]");
            }
        }
    }
    if (address.host.empty()) {
        return refused("the host is empty");
    }
    if (!port.empty()) {
        // Digits and length are tested before std::stoi, which therefore sees at most 99999 and
        // cannot throw. Leading zeros count towards the five digits: 00080 is port 80, 000080 is
        // refused.
        if (!digitsOnly(port) || port.size() > 5 || std::stoi(std::string(port)) == 0 ||
            std::stoi(std::string(port)) > 65535) {
            return refused("the port must be a number from 1 to 65535");
        }
        address.port = std::stoi(std::string(port));
    }
    const bool emptyLevel = prefix.starts_with('/') || prefix.ends_with('/') ||
                            prefix.find("//") != std::string_view::npos;
    // The explicit length 3 puts the NUL byte into the set; taken as a plain C string, the literal
    // would end before it.
    if (emptyLevel || prefix.find_first_of(std::string_view("+#\0", 3)) != std::string_view::npos) {
        return refused("the prefix is topic levels without an empty one, + or #");
    }
    address.prefix = prefix;
    return address;
}

std::string brokerAddressText(const BrokerAddress& address) {
    std::string text = address.tls ? "mqtts://" : "mqtt://";
    if (!address.user.empty()) {
        text += address.user + "@";
    }
    if (address.host.find(':') != std::string::npos) {
        text.append("[").append(address.host).append("]");  // IPv6
    } else {
        text += address.host;
    }
    text.append(":").append(std::to_string(address.port)).append("/").append(address.prefix);
    return text;
}

std::string brokerTopic(const BrokerAddress& address, std::string_view leaf) {
    std::string topic = address.prefix;
    topic += '/';
    topic += leaf;
    return topic;
}

std::string brokerClientId(std::string_view hostName, std::uint64_t folderKey) {
    std::string host(hostName.substr(0, 32));
    // Works byte by byte after the cut to 32: shop.pc_1 becomes shop-pc-1, and a two-byte UTF-8
    // character becomes two hyphens.
    std::replace_if(
        host.begin(), host.end(),
        [](char c) {
            const bool letterOrDigit =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            return !letterOrDigit;
        },
        '-');
    std::string id = "tolvek1s-";
    id.append(host.empty() ? "pc" : host).append("-").append(folderKeyText(folderKey));
    return id;
}

}  // namespace tolvek
