/*
 * Builds the serial port list by reading folder names and links, and opens only the ttyS nodes,
 * since a ttyS name alone does not prove that a UART exists. listSystemPorts gathers the by-id
 * links first, because the pass over the USB nodes looks each node up among them to describe it.
 * The ttyS pass then puts its candidates through askUart, which falls back on sysfs when the node
 * refuses to open. No state is kept between calls, and failures to read a folder, link or node
 * shorten the list or a description instead of being reported.
 */
#include "platform/posix/system_ports_posix.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/posix/unique_fd_posix.h"

namespace tolvek {
namespace {

// The empty check matters because all_of is true for an empty range: without it a bare "ttyUSB"
// would count as a numbered node.
bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool allHexDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Where the "-ifNN" or "-ifNN-portN" tail of a by-id name starts; its length when it has none.
std::size_t interfaceTailStart(std::string_view idName) {
    // The last "-if" is taken, so an earlier one inside the product name stays part of the name.
    // For "...A50285BI-if00-port0" the tail is "00-port0" and the rest "-port0", which passes both
    // checks below.
    const std::size_t at = idName.rfind("-if");
    if (at == std::string_view::npos) {
        return idName.size();
    }
    const std::string_view tail = idName.substr(at + 3);
    // substr throws when its start lies past the end, so the start is capped for a tail shorter
    // than two characters.
    const std::string_view rest = tail.substr(std::min<std::size_t>(2, tail.size()));
    const bool interface = tail.size() >= 2 && allHexDigits(tail.substr(0, 2));
    const bool port = rest.empty() || (rest.starts_with("-port") && allDigits(rest.substr(5)));
    return interface && port ? at : idName.size();
}

// The number after `prefix` when `name` is the prefix followed by digits alone.
std::optional<unsigned long> nodeNumber(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size());
    unsigned long number = 0;
    // At most nine digits, so the value fits an unsigned long of 32 bits and adding 1 for the COM
    // name cannot overflow.
    if (!allDigits(digits) || digits.size() > 9 ||
        std::from_chars(digits.data(), digits.data() + digits.size(), number).ec != std::errc{}) {
        return std::nullopt;
    }
    return number;
}

// The names of everything in `folder`; none when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A failed open or increment sets the error and ends the loop; names collected before a failed
    // increment are kept.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    return names;
}

// The names of `names` that are `prefix` followed by a number, by number.
std::vector<std::string> numberedNodes(const std::vector<std::string>& names,
                                       std::string_view prefix) {
    std::vector<std::pair<unsigned long, std::string>> found;
    for (const std::string& name : names) {
        if (const auto number = nodeNumber(name, prefix)) {
            found.emplace_back(*number, name);
        }
    }
    // Pairs compare by number first, so 2 comes before 10, where sorting the text would put
    // "ttyUSB10" before "ttyUSB2". The name only breaks ties such as "ttyS1" and "ttyS01".
    std::sort(found.begin(), found.end());
    std::vector<std::string> sorted;
    sorted.reserve(found.size());
    for (auto& [number, name] : found) {
        sorted.push_back(std::move(name));
    }
    return sorted;
}

// A udev by-id link: its name, that name made readable, and the node it leads to ("" when it
// is no link).
struct IdLink {
    std::string name;
    std::string readable;
    // Only the last component of the link's target, so that it compares directly with the bare
    // names found in the device folder: "../../ttyUSB0" gives "ttyUSB0".
    std::string node;
};

std::vector<IdLink> idLinksIn(const std::string& folder) {
    std::vector<std::string> names = namesIn(folder);
    std::sort(names.begin(), names.end());
    std::vector<IdLink> links;
    links.reserve(names.size());
    for (std::string& name : names) {
        std::error_code error;
        const std::filesystem::path target =
            std::filesystem::read_symlink(folder + '/' + name, error);
        // Made before the push below, which moves the name away.
        std::string readable = readableSerialId(name);
        links.push_back(
            {std::move(name), std::move(readable), error ? "" : target.filename().string()});
    }
    return links;
}

// What the kernel says of the UART behind tty `name` through sysfs, which everyone may read:
// true when its type is known (not PORT_UNKNOWN).
bool sysfsNamesUart(const std::string& name) {
    // The path is fixed under /sys and does not follow the devRoot given to listSystemPorts.
    const std::string path = "/sys/class/tty/" + name + "/type";
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char text[32];
    const ssize_t length = fd.valid() ? ::read(fd.get(), text, sizeof text) : -1;
    int type = PORT_UNKNOWN;
    // The text read has no terminating null, so the parse is bounded by the length; it stops at
    // the first character that is no digit, so "4\n" gives 4.
    return length > 0 && std::from_chars(text, text + length, type).ec == std::errc{} &&
           type != PORT_UNKNOWN;
}

// Only none keeps a node out of the list. noAccess and inUse mean that the open was refused but
// sysfs still names a UART.
enum class UartAnswer { none, present, noAccess, inUse };

// Whether the ttyS node at `path` (named `name`) has a UART behind it. Never waits: the open
// does not wait for a carrier.
UartAnswer askUart(const std::string& path, const std::string& name) {
    struct stat status {};
    // Checked before the open, so that a file or folder with a ttyS name is never opened.
    if (::stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) {
        return UartAnswer::none;
    }
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            return sysfsNamesUart(name) ? UartAnswer::noAccess : UartAnswer::none;
        }
        if (error == EBUSY) {
            return sysfsNamesUart(name) ? UartAnswer::inUse : UartAnswer::none;
        }
        return UartAnswer::none;  // no UART there (EIO, ENXIO, ENODEV) or no node
    }
    serial_struct info{};
    return ::ioctl(fd.get(), TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN
               ? UartAnswer::present
               : UartAnswer::none;
}

std::string uartDescription(const std::string& comName, UartAnswer answer) {
    switch (answer) {
        case UartAnswer::noAccess:
            return comName + ", no access (dialout group?)";
        case UartAnswer::inUse:
            return comName + ", in use";
        // Stands for present; listSystemPorts drops none before it asks for a description.
        default:
            return comName;
    }
}

}  // namespace

std::string readableSerialId(std::string_view idName) {
    std::string_view name = idName.substr(0, interfaceTailStart(idName));
    if (name.starts_with("usb-")) {
        name.remove_prefix(4);
    }
    std::string readable;
    readable.reserve(name.size());
    for (const char c : name) {
        const char shown = c == '_' ? ' ' : c;
        // A blank is kept only after a character that is not one, which drops leading blanks and
        // shrinks runs: "_A__B_" becomes "A B ". At most one blank can then be left at the end, so
        // a single pop_back is enough.
        if (shown != ' ' || (!readable.empty() && readable.back() != ' ')) {
            readable.push_back(shown);
        }
    }
    if (!readable.empty() && readable.back() == ' ') {
        readable.pop_back();
    }
    return readable;
}

std::vector<SystemPort> listSystemPorts(const std::string& devRoot) {
    std::vector<SystemPort> ports;
    const std::string idFolder = devRoot + "/serial/by-id";
    const std::vector<IdLink> links = idLinksIn(idFolder);
    for (const IdLink& link : links) {
        ports.push_back({idFolder + '/' + link.name, link.node.empty()
                                                         ? link.readable
                                                         : link.readable + " (" + link.node + ")"});
    }

    // One reading serves both the USB and the ttyS passes.
    const std::vector<std::string> names = namesIn(devRoot);
    for (const std::string_view prefix : {"ttyUSB", "ttyACM"}) {
        for (const std::string& name : numberedNodes(names, prefix)) {
            // A link without a target has an empty node and so matches no name. When several links
            // lead to one node, the first by name describes it.
            const auto link = std::find_if(links.begin(), links.end(),
                                           [&](const IdLink& l) { return l.node == name; });
            ports.push_back(
                {devRoot + '/' + name, link == links.end() ? "" : "same as " + link->readable});
        }
    }

    for (const std::string& name : numberedNodes(names, "ttyS")) {
        const std::string path = devRoot + '/' + name;
        const UartAnswer answer = askUart(path, name);
        if (answer != UartAnswer::none) {
            // The optional holds a value here, since numberedNodes kept only names that nodeNumber
            // accepts with this same prefix. COM names count from 1: ttyS0 is COM1.
            const unsigned long number = *nodeNumber(name, "ttyS");
            ports.push_back({path, uartDescription("COM" + std::to_string(number + 1), answer)});
        }
    }
    return ports;
}

}  // namespace tolvek
