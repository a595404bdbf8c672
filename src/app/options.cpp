/*
 * Turns the argument list into a CommandLine with filled options or an error text. Parser walks
 * the arguments once with a shared index: take() picks a handler by option name, and the handler
 * may pull one more argument as its value. Handlers return an empty string for success, and the
 * walk stops at the first error. Rules that tie options together wait until the walk is over, so
 * the order of the options does not matter to them. The scale profile is assembled last, because
 * its parts may be given before its name.
 */
#include "app/options.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>

#include "scale/byte_escapes.h"
#include "weight/reply_pattern.h"

namespace tolvek {
namespace {

// The views point into the argument string and must not outlive it. A missing value differs from
// an empty one: "--dir" has none and lets value() take the next argument, while "--dir=" has an
// empty one and does not.
struct Split {
    std::string_view name;                  // without dashes
    std::optional<std::string_view> value;  // the part after "=", when given
};

// Cuts at the first "=", so later ones stay in the value: "--port=COM1=/dev/ttyS0" gives the name
// "port" and the value "COM1=/dev/ttyS0". The argument must begin with a dash, which take() has
// checked.
Split splitOption(std::string_view arg) {
    const std::size_t dashes = arg.starts_with("--") ? 2 : 1;
    std::string_view body = arg.substr(dashes);
    const std::size_t eq = body.find('=');
    if (eq == std::string_view::npos) {
        return {body, std::nullopt};
    }
    return {body.substr(0, eq), body.substr(eq + 1)};
}

// Returns a pointer into the framework's own list, valid while that list is unchanged, or null
// when the name is unknown.
const FrameworkOption* findFrameworkOption(const FrameworkOptions& framework,
                                           std::string_view name) {
    const auto it = std::find_if(framework.options.begin(), framework.options.end(),
                                 [name](const FrameworkOption& o) { return o.name == name; });
    return it == framework.options.end() ? nullptr : &*it;
}

// A part of the scale profile given on its own, as its option names it.
struct ScalePart {
    std::string_view option;
    // A pointer to member, so the parts can sit in one table and still reach their own field of
    // the profile.
    std::string ScaleProfile::*member;
    // Unset means the option was not given. An empty text counts as given and replaces the
    // profile's value, which is how --request "" silences a profile that asks.
    std::optional<std::string> value;
};

// Holds the state of one parse. Arguments and defaults are kept by reference and must outlive it;
// the index, the window flags and the scale settings build up during the walk, so an instance
// serves a single run().
class Parser {
  public:
    Parser(const std::vector<std::string>& args, const ProgramDefaults& defaults)
        : args_(args), defaults_(defaults) {}

    CommandLine run() {
        CommandLine result;
        result.options.dir = defaults_.dir;
        // take() consumes at least one argument per call, so the loop ends.
        while (index_ < args_.size() && result.ok()) {
            result.error = take(result.options);
        }
        // showMode remembers just the later of the two options, so the flags are needed to see
        // that both were given.
        if (result.ok() && maximized_ && minimized_) {
            result.error = "--maximized and --minimized cannot be combined";
        }
        // Checked after the walk, so --allow-origin may stand before --serve.
        if (result.ok() && !result.options.serve.allowedOrigins.empty() &&
            !result.options.serve.enabled) {
            result.error = "--allow-origin needs --serve";
        }
        const BrokerOptions& broker = result.options.broker;
        // One error is reported at a time: with both dependent options given and no address,
        // --mqtt-commands is the one named.
        if (result.ok() && !broker.address && (broker.commands || !broker.passwordFile.empty())) {
            result.error = broker.commands ? "--mqtt-commands needs --mqtt"
                                           : "--mqtt-password-file needs --mqtt";
        }
        // An address can be accepted without a user, so this needs the address and the password
        // file both known.
        if (result.ok() && broker.address && broker.address->user.empty() &&
            !broker.passwordFile.empty()) {
            result.error =
                "--mqtt-password-file needs a user in the --mqtt address: mqtt://USER@HOST/PREFIX";
        }
        // Comes last because the --ask-every check inside it reads the live setting, which any
        // argument could have turned on.
        if (result.ok()) {
            result.error = resolveScale(result.options);
        }
        return result;
    }

  private:
    // Parses the argument at index_ (and its value); returns an error text or "".
    std::string take(Options& options) {
        // The index moves on before a handler runs, so value() finds the argument that follows
        // this one.
        const std::string& arg = args_[index_++];
        // The length test comes first, so an empty argument is never indexed, and a lone "-" is
        // refused here as well.
        if (arg.size() < 2 || arg[0] != '-') {
            return "unexpected argument '" + arg + "'";
        }
        const Split split = splitOption(arg);
        // The program's own options need both dashes, except for -h; "-dir" goes on to the
        // framework's list.
        const bool ownSpelling = arg.starts_with("--");
        if (ownSpelling && split.name == "dir") {
            return takeDir(split, options);
        }
        if (ownSpelling && split.name == "port") {
            return takePort(split, options);
        }
        if (ownSpelling && split.name == "dash-after") {
            return takeDashAfter(split, options);
        }
        if (ownSpelling && split.name == "log") {
            return takeLog(split, options);
        }
        if (ownSpelling && split.name == "serve") {
            return takeServe(split, options);
        }
        if (ownSpelling && split.name == "allow-origin") {
            return takeAllowOrigin(split, options);
        }
        if (ownSpelling && split.name == "mqtt") {
            return takeBroker(split, options);
        }
        if (ownSpelling && split.name == "mqtt-password-file") {
            const std::optional<std::string> path = value(split);
            if (!path || path->empty()) {
                return "--mqtt-password-file needs a file: --mqtt-password-file FILE";
            }
            options.broker.passwordFile = *path;
            return {};
        }
        if (ownSpelling && split.name == "scale") {
            return takeScale(split);
        }
        if (ownSpelling && split.name == "ask-every") {
            return takeAskEvery(split, options);
        }
        for (ScalePart& part : scaleParts_) {
            if (ownSpelling && split.name == part.option) {
                return takeScalePart(split, part);
            }
        }
        // These are plain switches. Given a value, as in "--live=yes", none of them matches, and
        // the argument is refused below unless the framework has a value-taking option of that
        // name.
        if (ownSpelling && !split.value) {
            if (split.name == "maximized") {
                maximized_ = true;
                options.showMode = ShowMode::Maximized;
                return {};
            }
            if (split.name == "minimized") {
                minimized_ = true;
                options.showMode = ShowMode::Minimized;
                return {};
            }
            if (split.name == "live") {
                options.publishing.live = true;
                return {};
            }
            if (split.name == "stable-only") {
                options.publishing.stableOnly = true;
                return {};
            }
            if (split.name == "mqtt-commands") {
                options.broker.commands = true;
                return {};
            }
            if (split.name == "settings") {
                options.settings = true;
                return {};
            }
            if (split.name == "version") {
                options.version = true;
                return {};
            }
            if (split.name == "help") {
                options.help = true;
                return {};
            }
        }
        if (arg == "-h") {
            options.help = true;
            return {};
        }
        return takeFrameworkOption(arg, split, options);
    }

    // Gives the part after "=", or else takes the next argument whatever it looks like: "--log
    // --live" makes "--live" the file name. The second case moves the index, so a handler may call
    // this just once per option. The result is unset when the arguments have run out; an empty
    // text is passed on for the handler to judge.
    std::optional<std::string> value(const Split& split) {
        if (split.value) {
            return std::string(*split.value);
        }
        if (index_ < args_.size()) {
            return args_[index_++];
        }
        return std::nullopt;
    }

    std::string takeDir(const Split& split, Options& options) {
        const std::optional<std::string> dir = value(split);
        if (!dir || dir->empty()) {
            return "--dir needs a folder: --dir DIR";
        }
        // A repeated --dir replaces the earlier one.
        options.dir = *dir;
        return {};
    }

    std::string takePort(const Split& split, Options& options) {
        const std::optional<std::string> mapping = value(split);
        // A missing value becomes npos and so shares the refusal for a text without "=". For
        // "COM1=/dev/ttyS0" the position is 4, giving the name "COM1" and the device "/dev/ttyS0";
        // "COM1=" fails because 4 + 1 equals its size.
        const std::size_t eq = mapping ? mapping->find('=') : std::string::npos;
        if (eq == std::string::npos || eq == 0 || eq + 1 == mapping->size()) {
            return "--port needs a port name and a device: --port NAME=DEVICE, e.g. --port " +
                   defaults_.portExample;
        }
        // Mappings are added in the order given, repeated names included; choosing between them is
        // left to the reader of the list.
        options.ports.push_back(PortOption{mapping->substr(0, eq), mapping->substr(eq + 1)});
        return {};
    }

    std::string takeDashAfter(const Split& split, Options& options) {
        const std::optional<std::string> seconds = value(split);
        constexpr int kMostSeconds = 86400;
        int parsed = 0;
        // The limit of five digits keeps stoi within int, and the digit test keeps it from
        // throwing. Signs, blanks and fractions fail here; 0 and 99999 pass and are caught by the
        // range check below.
        const bool digitsOnly = seconds && !seconds->empty() && seconds->size() <= 5 &&
                                std::all_of(seconds->begin(), seconds->end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
        if (digitsOnly) {
            parsed = std::stoi(*seconds);
        }
        if (!digitsOnly || parsed < 1 || parsed > kMostSeconds) {
            return "--dash-after needs a whole number of seconds from 1 to 86400: "
                   "--dash-after SECONDS";
        }
        options.publishing.dashAfterSeconds = parsed;
        return {};
    }

    std::string takeLog(const Split& split, Options& options) {
        const std::optional<std::string> path = value(split);
        if (!path || path->empty()) {
            return "--log needs a file: --log FILE";
        }
        options.publishing.logPath = *path;
        return {};
    }

    std::string takeServe(const Split& split, Options& options) {
        static const std::string kUsage =
            "--serve needs a port from 0 to 65535, optionally after a host: --serve [HOST:]PORT, "
            "e.g. --serve 8123 or --serve 192.168.0.10:8123";
        const std::optional<std::string> address = value(split);
        if (!address) {
            return kUsage;
        }
        // Splits at the last colon, so the port is what follows it. "8123" has no colon and keeps
        // the default host; "[::1]:8123" splits into "[::1]" and "8123", and the brackets then
        // come off. "::1:8123" leaves the host "::1", whose own colons make the split ambiguous,
        // so it is refused with the hint about brackets.
        const std::size_t colon = address->rfind(':');
        std::string host = "127.0.0.1";
        std::string port = *address;
        if (colon != std::string::npos) {
            host = address->substr(0, colon);
            port = address->substr(colon + 1);
            if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
                host = host.substr(1, host.size() - 2);  // an IPv6 address: [::1]:8123
            } else if (host.find(':') != std::string::npos) {
                return kUsage + " (an IPv6 host goes in brackets: [::1]:8123)";
            }
        }
        const bool digitsOnly =
            !port.empty() && port.size() <= 5 &&
            std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
        // An empty host, as in ":8123" or "[]:8123", is refused rather than replaced by the
        // default. The digit test stands before stoi, which therefore sees at most five digits.
        if (host.empty() || !digitsOnly || std::stoi(port) > 65535) {
            return kUsage;
        }
        // Stored after every check has passed, so a refused address leaves the serve options as
        // they were.
        options.serve.enabled = true;
        options.serve.host = host;
        options.serve.port = std::stoi(port);
        return {};
    }

    std::string takeBroker(const Split& split, Options& options) {
        // A missing value is handed on as an empty text, which leaves the verdict and its wording
        // to parseBrokerAddress(). A string in the result is the refusal; otherwise it holds the
        // address.
        const auto parsed = parseBrokerAddress(value(split).value_or(""));
        if (const std::string* refusal = std::get_if<std::string>(&parsed)) {
            return *refusal;
        }
        options.broker.address = std::get<BrokerAddress>(parsed);
        return {};
    }

    // An origin as a browser sends it: scheme "http" or "https", "://", a host, maybe a port,
    // and nothing after (no path, not even "/"); or "null", the origin of a page opened from
    // a file.
    std::string takeAllowOrigin(const Split& split, Options& options) {
        const std::optional<std::string> origin = value(split);
        const auto wellFormed = [](std::string_view text) {
            if (text == "null") {
                return true;
            }
            for (const std::string_view scheme : {"http://", "https://"}) {
                if (text.starts_with(scheme)) {
                    const std::string_view rest = text.substr(scheme.size());
                    return !rest.empty() && rest.front() != ':' &&
                           rest.find_first_of("/?#@ \t") == std::string_view::npos;
                }
            }
            return false;
        };
        if (!origin || !wellFormed(*origin)) {
            return "--allow-origin needs a web page's origin: --allow-origin ORIGIN, e.g. "
                   "--allow-origin http://shop.example:8080";
        }
        // Each accepted origin is added to the list, which is what makes the option repeatable.
        options.serve.allowedOrigins.push_back(*origin);
        return {};
    }

    std::string takeScale(const Split& split) {
        const std::optional<std::string> name = value(split);
        if (!name || !findProfile(*name)) {
            std::string names;
            // The refusal lists the built-in profiles themselves, so a new profile appears here
            // without a change to the text.
            for (const ScaleProfile& profile : builtInProfiles()) {
                names += (names.empty() ? "" : ", ") + profile.name;
            }
            return "--scale needs a scale profile: --scale PROFILE, one of " + names;
        }
        // Just the name is kept; resolveScale() looks the profile up again and relies on this
        // check having found it.
        profileName_ = *name;
        return {};
    }

    // Keeps the text as typed. Decoding waits for resolveScale(), so a badly written part is
    // reported after the walk, while a missing value is reported at once. A repeated part replaces
    // the earlier one.
    std::string takeScalePart(const Split& split, ScalePart& part) {
        const std::optional<std::string> text = value(split);
        if (!text) {
            return "--" + std::string(part.option) + " needs a value (see --help)";
        }
        part.value = *text;
        return {};
    }

    std::string takeAskEvery(const Split& split, Options& options) {
        const std::optional<std::string> ms = value(split);
        // Seven digits are enough for 3600000 and stay within int, so the stoi calls below cannot
        // throw once this test has passed.
        const bool digitsOnly =
            ms && !ms->empty() && ms->size() <= 7 &&
            std::all_of(ms->begin(), ms->end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digitsOnly || std::stoi(*ms) < 100 || std::stoi(*ms) > 3600000) {
            return "--ask-every needs a whole number of milliseconds from 100 to 3600000: "
                   "--ask-every MS";
        }
        options.scale.askEveryMs = std::stoi(*ms);
        return {};
    }

    // The profile --scale names (stream-status when only its parts are given), with the parts
    // given on their own in place of its own; checked whole.
    std::string resolveScale(Options& options) {
        // The predicate returns the optional itself, which counts as true when set, even if its
        // text is empty.
        const bool partGiven = std::any_of(scaleParts_.begin(), scaleParts_.end(),
                                           [](const ScalePart& part) { return part.value; });
        // With neither a profile nor a part, the scale options keep their defaults. An accepted
        // --ask-every is at least 100, so a value above 0 shows that it was given without anything
        // to ask.
        if (profileName_.empty() && !partGiven) {
            return options.scale.askEveryMs > 0 ? "--ask-every needs --scale or --request" : "";
        }
        // A copy, so replacing parts does not alter the built-in profile. The dereference needs a
        // name that takeScale() accepted, or "stream-status" to remain a built-in profile.
        ScaleProfile profile = *findProfile(profileName_.empty() ? "stream-status" : profileName_);
        for (const ScalePart& part : scaleParts_) {
            if (!part.value) {
                continue;
            }
            const std::string option = "--" + std::string(part.option);
            // The frame end has words of its own, such as crlf, so it goes through frameEndFor()
            // instead of the plain escape decoder.
            if (part.member == &ScaleProfile::frameEnd) {
                const std::optional<std::string> end = frameEndFor(*part.value);
                if (!end) {
                    return option + " needs cr, lf, crlf, etx, line or bytes with escapes (\\xHH)";
                }
                profile.frameEnd = *end;
            } else if (part.member == &ScaleProfile::pattern) {
                // Taken undecoded: the backslashes belong to the regular expression, and the byte
                // escapes have no place for one like \d.
                profile.pattern = *part.value;
            } else {
                const std::optional<std::string> bytes = parseEscapes(*part.value);
                if (!bytes) {
                    return option + " takes bytes with the escapes \\r \\n \\t \\xHH and \\\\ only";
                }
                // Reached for request, tare and zero, whose decoded bytes go to the field the
                // table names.
                profile.*part.member = *bytes;
            }
        }
        std::string patternError;
        // Compiled here just to check it; the result is dropped. It runs after the parts are in
        // place, so it covers the profile's own pattern as well as one from --pattern.
        if (!ReplyPattern::compile(profile.pattern, patternError)) {
            return "--pattern: " + patternError;
        }
        // Judged on the finished profile: a profile that asks passes with --live, but adding
        // --request "" empties its request and makes --ask-every an error.
        if (options.scale.askEveryMs > 0 && (!options.publishing.live || profile.request.empty())) {
            return "--ask-every needs --live and a request (--scale ask-... or --request)";
        }
        // Handed over once the whole profile has passed, so an error leaves the default profile in
        // the options.
        options.scale.profile = profile;
        return {};
    }

    // Collects an option for the window framework exactly as written, dashes included. For a
    // value-taking option NAME, "-NAME=V" adds one entry and "-NAME V" adds two, the value
    // directly after its option.
    std::string takeFrameworkOption(const std::string& arg, const Split& split, Options& options) {
        const FrameworkOption* known = findFrameworkOption(defaults_.framework, split.name);
        // A framework switch that takes no value is refused when "=" gives it one, with the same
        // text as an unknown name.
        if (known == nullptr || (!known->takesValue && split.value)) {
            return "unknown option '" + arg + "' (see --help)";
        }
        options.frameworkArgs.push_back(arg);
        if (known->takesValue && !split.value) {
            if (index_ >= args_.size()) {
                return "option '" + arg + "' needs a value";
            }
            options.frameworkArgs.push_back(args_[index_++]);
        }
        return {};
    }

    const std::vector<std::string>& args_;
    const ProgramDefaults& defaults_;
    // The next argument to read; it only moves forward, in take(), value() and
    // takeFrameworkOption().
    std::size_t index_ = 0;
    bool maximized_ = false;
    bool minimized_ = false;

    // Empty as long as no --scale has been accepted.
    std::string profileName_;
    // Ties each option name to the profile field it replaces. resolveScale() goes through the
    // parts in this order, so of two badly escaped ones --request is reported before --tare.
    std::vector<ScalePart> scaleParts_ = {
        {"request", &ScaleProfile::request, {}}, {"frame-end", &ScaleProfile::frameEnd, {}},
        {"pattern", &ScaleProfile::pattern, {}}, {"tare", &ScaleProfile::tare, {}},
        {"zero", &ScaleProfile::zero, {}},
    };
};

}  // namespace

// Uses a fresh Parser for each call, so nothing carries over from one parse to the next.
CommandLine parseCommandLine(const std::vector<std::string>& args,
                             const ProgramDefaults& defaults) {
    return Parser(args, defaults).run();
}

// Joins fixed text with the wording from the defaults and a table made from the built-in profiles.
// The option lines are written by hand, so an option added to Parser needs its line here too. The
// framework's name and examples appear just when the defaults list options for it.
std::string helpText(const std::string& programName, const ProgramDefaults& defaults) {
    const FrameworkOptions& framework = defaults.framework;
    const bool frameworkOptions = !framework.options.empty();
    std::string text = "Usage: " + programName + " [options]" +
                       (frameworkOptions ? " [" + framework.name + " options]\n" : "\n");
    text +=
        "Reads a weighing scale on a serial port once a second and republishes the weight\n"
        "as DIR/Peso.txt; the port settings come from DIR/ConfigPorta.txt.\n"
        "\n"
        "Options:\n"
        "  --dir DIR            " +
        defaults.dirMeaning +
        "\n"
        "                       (default: " +
        defaults.dirDescription +
        ")\n"
        "  --port NAME=DEVICE   open DEVICE for the port NAME (e.g. " +
        defaults.portExample +
        ");\n"
        "                       repeatable; without it " +
        defaults.unmappedPortRule +
        "\n"
        "  --live               publish each frame as soon as its line end arrives,\n"
        "                       instead of the first frame of each second's read\n"
        "  --stable-only        do not save weights in motion (status M)\n"
        "  --dash-after SECONDS save the dash text once when no whole frame has come\n"
        "                       for SECONDS (scale silent or port closed)\n"
        "  --log FILE           append one line per published change to FILE (CSV)\n"
        "  --serve [HOST:]PORT  serve the weight over HTTP (JSON, a live event stream and\n"
        "                       a status page) on HOST, 127.0.0.1 unless given\n"
        "  --allow-origin ORIGIN  let web pages from ORIGIN (e.g. http://shop.example)\n"
        "                       read the service; repeatable\n"
        "  --mqtt URL           publish every save to an MQTT broker, as JSON, retained:\n"
        "                       mqtt://[USER@]HOST[:PORT]/PREFIX (mqtts:// for TLS)\n"
        "  --mqtt-password-file FILE  the broker login's password: FILE's first line\n"
        "  --mqtt-commands      take tare, zero and request from PREFIX/command\n"
        "  --scale PROFILE      read the scale by a profile (below): what to send it, where\n"
        "                       its replies end, how to read them, its tare and zero\n"
        "  --request BYTES      write BYTES to the scale once a tick (escapes \\r \\n \\t\n"
        "                       \\xHH \\\\); \"\" sends nothing\n"
        "  --frame-end END      replies end with cr, lf, crlf, etx, line (CR or LF) or\n"
        "                       the escaped bytes END\n"
        "  --pattern REGEX      read replies by REGEX, with named groups weight (needed),\n"
        "                       sign, negative, unit, status, stable, unstable, over, under\n"
        "  --tare BYTES, --zero BYTES  the scale's tare and zero commands\n"
        "  --ask-every MS       with --live, write the request every MS milliseconds\n"
        "                       (100 or more) instead of once a second\n"
        "  --settings           open the settings dialog (the running copy for the folder\n"
        "                       keeps running: its settings change at its next tick)\n"
        "  --maximized          start with the window maximised\n"
        "  --minimized          start with the window minimised\n"
        "  --version            print the version and exit\n"
        "  --help               print this help and exit\n";
    text +=
        "\nScale profiles:\n  (what is sent -> where a reply ends; tare, zero; the usual line)\n";
    // The quotes set a request's bytes apart from the bare word "streams", which stands for a
    // profile that sends nothing.
    const auto quoted = [](std::string_view bytes) {
        std::string text(1, '"');
        text += escapedBytes(bytes);
        text += '"';
        return text;
    };
    for (const ScaleProfile& profile : builtInProfiles()) {
        std::string line = "  " + profile.name;
        // Pads to column 17 but leaves at least two blanks after a long name. "stream-status" with
        // its indent has 15 characters and grows to 17; a name of 16 characters makes 18 and grows
        // to 20.
        line.resize(std::max<std::size_t>(line.size() + 2, 17), ' ');
        line += profile.request.empty() ? std::string("streams") : quoted(profile.request);
        line += " -> " + frameEndName(profile.frameEnd);
        if (!profile.tare.empty()) {
            line += "; " + quoted(profile.tare) + ", " + quoted(profile.zero);
        }
        text += line + "; " + profile.lineHint + "\n";
    }
    text += "Without --scale the scale's frames are read as always and nothing is written to it.\n";
    text +=
        "\nSettings file: Tolvek1s.ini beside ConfigPorta.txt, optional: [port] device, rate,\n"
        "parity, data-bits, stop-bits; [scale] and [publish] any option above by its name,\n"
        "e.g. live = yes. The command line wins over it, it wins over ConfigPorta.txt.\n";
    if (frameworkOptions) {
        text += "\n" + framework.name + "'s standard options work as well, e.g. " +
                framework.examples + ".\n";
    }
    return text;
}

}  // namespace tolvek
