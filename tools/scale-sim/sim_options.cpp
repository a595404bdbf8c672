/*
 * Turns the argument list into one SimOptions value or a single error text. parseSimOptions walks
 * the arguments from left to right, splits each option into name and value, and hands the pair to
 * applyOption, which converts and stores it; the first failure ends the parse. Rules that involve
 * more than one option wait for combinationError after the loop, so the order of options on the
 * command line does not matter to them. Between these helpers an empty string means success.
 * usageText is a literal kept by hand, so a changed option or default must be changed there as
 * well.
 */
#include "scale-sim/sim_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "scale-sim/frames.h"
#include "scale-sim/scale_readings.h"

namespace tolvek::sim {
namespace {

// Each name here takes a value and needs its own branch in applyOption; a name missing here is
// refused before applyOption sees it. --help, -h and --silent take no value, so parseSimOptions
// handles them before this lookup. The count is written out: one name too many does not compile,
// but a count that is too large leaves an empty entry, which an empty argument would match.
constexpr std::array<std::string_view, 15> kValueOptions = {
    "--device",    "--link",    "--scenario", "--weight",    "--frames",
    "--frame-end", "--line",    "--rate",     "--duration",  "--send-log",
    "--scale",     "--replies", "--received", "--split-gap", "--listen"};

// Accepts the text only when the whole of it is one finite number above zero. "2.5" gives 2.5 and
// "1e3" gives 1000, while "2.5s", "+2", " 2", "0" and empty text give nullopt, since from_chars
// skips no spaces and takes no plus sign.
std::optional<double> positiveNumber(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text that from_chars leaves unread. isfinite is needed
    // besides the sign check because from_chars also reads "inf" and "nan", and nan <= 0 is false.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0) {
        return std::nullopt;
    }
    return value;
}

// Zero is a valid result, as it asks for any free port. "65535" passes and "65536" does not; "-1"
// fails because from_chars takes no minus sign for an unsigned type, and "5001x" fails because the
// end is not reached.
std::optional<unsigned> portNumber(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535) {
        return std::nullopt;
    }
    return value;
}

// Refuses options that do not go together; empty when they all do.
std::string combinationError(const SimOptions& options) {
    // The checks run in this order and the first that applies supplies the message, so a command
    // line with several conflicts reports one at a time.
    if (options.listen && (!options.device.empty() || !options.link.empty())) {
        return "--listen does not combine with --device or --link";
    }
    if (!options.framesFile.empty() && !options.repliesFile.empty()) {
        return "--frames and --replies do not combine: give one of them";
    }
    const bool statusFrames = options.profile == Profile::streamStatus;
    // Nothing records whether --frame-end was given, so the value is compared with its default. A
    // value that decodes to CR LF therefore passes with any profile. Keep this literal equal to
    // the initial value of SimOptions::frameEnd, or other profiles would be refused without the
    // option being used.
    if (!statusFrames && (!options.framesFile.empty() || options.frameEnd != "\r\n")) {
        return "--frames and --frame-end are for --scale stream-status; --replies plays any "
               "profile";
    }
    if (!statusFrames && sendsStatusLetters(options.scenario)) {
        return "--scenario: statuses and noise are status letters, which only --scale "
               "stream-status sends (try --scenario states)";
    }
    // With stream-status and a scenario that sends no readings, the weight may be any six
    // characters; in the other cases it must convert to a number. The test stands here and not in
    // applyOption because --scale or --scenario may follow --weight on the command line.
    if ((!statusFrames || sendsReadings(options.scenario)) &&
        !hundredthsFromWeightText(options.weight)) {
        return "--weight: this scale needs a number in hundredths such as 001250 or -00340, "
               "got '" +
               options.weight + "'";
    }
    return {};
}

// Applies one option and its value; returns the error text, empty when it was taken.
std::string applyOption(SimOptions& options, std::string_view name, const std::string& value) {
    // Each branch overwrites its field, so when an option is repeated the last value wins. An
    // error leaves options partly filled, which does no harm because parseSimOptions then returns
    // no options at all.
    if (name == "--device") {
        // The path is only stored, not opened or checked. An empty value, as in "--device=", is
        // the same as leaving the option out, because empty is how SimOptions marks it as not
        // given; the link, log and file options work alike.
        options.device = value;
    } else if (name == "--link") {
        options.link = value;
    } else if (name == "--scale") {
        const auto profile = profileFromName(value);
        if (!profile) {
            return "--scale: unknown profile '" + value + "' (" + profileNames() + ")";
        }
        options.profile = *profile;
    } else if (name == "--scenario") {
        const auto scenario = scenarioFromName(value);
        if (!scenario) {
            return "--scenario: unknown scenario '" + value + "' (" + scenarioNames() + ")";
        }
        options.scenario = *scenario;
    } else if (name == "--weight") {
        const auto weight = decodeEscapes(value);
        // The length is counted after decoding, so with the \xHH escape of the help text the nine
        // typed characters \x2001250 make six: a space and 01250. A malformed escape and a wrong
        // length share this message, which quotes the value as typed.
        if (!weight || weight->size() != 6) {
            return "--weight: needs exactly six characters, got '" + value + "'";
        }
        options.weight = *weight;
    } else if (name == "--frames") {
        options.framesFile = value;
    } else if (name == "--frame-end") {
        const auto end = frameEndFromText(value);
        if (!end) {
            return "--frame-end: malformed escape in '" + value + "'";
        }
        options.frameEnd = *end;
    } else if (name == "--line") {
        const auto line = lineFormatFromText(value);
        if (!line) {
            return "--line: expected BAUD,PARITY,DATA,STOP such as 4800,n,8,2, got '" + value + "'";
        }
        options.line = *line;
    } else if (name == "--rate") {
        options.rate = positiveNumber(value);
        // An unset rate means pacing like the line, and positiveNumber reports bad text with the
        // same nullopt. Without this check a mistyped rate would silently become the default
        // pacing; --duration, --split-gap and --listen need their checks for the same reason.
        if (!options.rate) {
            return "--rate: expected a positive number of frames a second, got '" + value + "'";
        }
    } else if (name == "--duration") {
        options.duration = positiveNumber(value);
        if (!options.duration) {
            return "--duration: expected a positive number of seconds, got '" + value + "'";
        }
    } else if (name == "--send-log") {
        options.sendLog = value;
    } else if (name == "--replies") {
        options.repliesFile = value;
    } else if (name == "--received") {
        options.receivedFile = value;
    } else if (name == "--split-gap") {
        options.splitGapMs = positiveNumber(value);
        // Zero is refused as well: a reply in one write is asked for by leaving the option out.
        if (!options.splitGapMs) {
            return "--split-gap: expected a positive number of milliseconds, got '" + value + "'";
        }
    } else if (name == "--listen") {
        options.listen = listenAddressFromText(value);
        if (!options.listen) {
            return "--listen: expected [HOST:]PORT such as 5001 or 127.0.0.1:0, got '" + value +
                   "'";
        }
    } else {
        // Reached only when a name stands in kValueOptions but has no branch above, since
        // parseSimOptions refuses other names earlier.
        return "unknown option '" + std::string(name) + "'";
    }
    return {};
}

}  // namespace

ParsedOptions parseSimOptions(const std::vector<std::string>& args) {
    SimOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help does not end the parse: a later bad option still refuses the command line, and the
        // flag is lost with the discarded options. The whole argument is compared, so "--help=x"
        // goes on to the lookup and is refused as an unknown option.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--silent") {
            options.silent = true;
            continue;
        }
        // Splits at the first equals sign, so the value may contain more of them:
        // "--link=/tmp/a=b" gives --link and /tmp/a=b. With none, find returns npos and substr
        // keeps the whole argument as the name.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        // The name is looked up before a value is taken, so an unknown option at the end of the
        // line is reported as unknown and not as missing its value.
        if (std::find(kValueOptions.begin(), kValueOptions.end(), name) == kValueOptions.end()) {
            return {
                std::nullopt,
                (arg.starts_with("-") ? "unknown option '" : "unexpected argument '") + name + "'"};
        }
        std::string value;
        // Text after the equals sign counts as a value even when empty; "missing value" is
        // reported only when there is neither an equals sign nor a next argument.
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it begins with, as negative weights need: for
            // "--weight" "-00340" at positions 0 and 1, i moves to 1 here and the loop goes on at
            // 2, so the value is not read again as an option.
            value = args[++i];
        } else {
            return {std::nullopt, name + ": missing value"};
        }
        if (std::string error = applyOption(options, name, value); !error.empty()) {
            return {std::nullopt, error};
        }
    }
    if (std::string error = combinationError(options); !error.empty()) {
        return {std::nullopt, error};
    }
    return {options, {}};
}

// Handles three forms. "5001" has no colon, so the default host stays and the whole text is the
// port. "localhost:5001" splits at its last colon. "[::1]:5001" has its closing bracket at index
// 4, so the host is the three characters from index 1 and the port starts at index 6.
std::optional<ListenAddress> listenAddressFromText(const std::string& text) {
    ListenAddress address;
    std::string_view port = text;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        // The npos test must come first, because compare throws when its position lies past the
        // end. Requiring both characters also refuses "[::1]" and "[::1]5001", and guarantees that
        // close + 2 below is within the text.
        if (close == std::string::npos || text.compare(close, 2, "]:") != 0) {
            return std::nullopt;
        }
        address.host = text.substr(1, close - 1);
        port = std::string_view(text).substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        address.host = text.substr(0, colon);
        port = std::string_view(text).substr(colon + 1);
        // Splitting "::1:5001" at the last colon leaves the host "::1". Without brackets it is
        // unclear whether the last group is a port or part of the address, so it is refused.
        if (address.host.find(':') != std::string::npos) {
            return std::nullopt;  // an IPv6 address goes in brackets
        }
    }
    const auto number = portNumber(port);
    // An empty host comes from ":5001" or "[]:5001", where the empty text has replaced the
    // default. A missing port, as in "localhost:", is refused by portNumber.
    if (address.host.empty() || !number) {
        return std::nullopt;
    }
    address.port = *number;
    return address;
}

// The text is a raw string, so escapes such as \r\n are shown as typed, and a closing parenthesis
// followed by a double quote would end it early. Scenario and profile names are written out here,
// while the errors in applyOption take theirs from scenarioNames and profileNames.
std::string usageText() {
    return R"(Usage: scale-sim [OPTIONS]

Simulates a weighing scale on a serial line. Opens a new pseudo-terminal (or the device
given with --device, or a TCP port with --listen), prints on standard output, as one line,
the path of the device (or tcp://HOST:PORT) that the reading program should open, and
plays the scale until stopped. By default it streams frames unasked, each a status letter
(E M D F O A I @ U), six weight characters and a frame end, CR LF by default; --scale
makes it another kind of scale, one that answers requests or streams another format.

Options:
  --scale PROFILE    the kind of scale (default: stream-status); the profiles are listed
                     below
  --scenario NAME    what the scale weighs (default: steady)
                       steady    the --weight, stable (status E)
                       pour      goods poured in and taken off, over and over (20 s):
                                 empty, rising (M), full at 012500 (E), falling (M), empty
                       statuses  every status letter in turn, E M D F O A I @ U, 2 s each
                       noise     lower-case statuses, STX-led frames and frames cut short,
                                 between good E frames
                       states    stable, in motion, overload, underload and negative (the
                                 --weight below zero) in turn, 2 s each
                       motion    the --weight, in motion
                       overload  overload, held
                       underload underload, held
                     statuses and noise are for --scale stream-status only
  --weight SIX       the six weight characters of steady and noise (default: 001250);
                     for the other profiles and for states, motion, overload and underload
                     they are a number of hundredths: 001250 is 12.50, -00340 is -3.40
  --frames FILE      send the lines of FILE instead, one frame per line, over and over;
                     the frame end is added to each; escapes \r \n \t \0 \\ \xHH work
                     (stream-status only)
  --frame-end END    crlf (default), cr, lf, none, or escaped text such as '\x03\r\n'
                     (stream-status only)
  --replies FILE     each line of FILE is one reply to a request (for a streaming
                     profile: one frame), sent byte for byte as decoded from the escapes
                     \r \n \t \0 \\ \xHH, with no line end added; used in turn, one per
                     request (or frame), starting again after the last
  --received FILE    append every byte that arrives from the reading program to FILE at
                     once (requests, tare, zero), as it arrives
  --split-gap MS     send each reply or frame in two writes, cut in the middle, the second
                     MS milliseconds after the first
  --line B,P,D,S     the line format that paces the frames (default: 4800,n,8,2, which
                     carries 4800 / (1 start + 8 data + 2 stop) = 436 bytes a second);
                     with --device it is also applied to the device
  --rate N           send N frames a second instead of pacing like the line
  --send-log FILE    write a line to FILE for each frame or reply as it has been sent: the
                     time (CLOCK_MONOTONIC, nanoseconds) and its bytes without CR and LF
  --silent           send nothing, only hold the line (a scale that is switched off);
                     what arrives is still recorded with --received
  --device PATH      send on this device (a serial port, or one end of a socat pair)
                     instead of a new pseudo-terminal
  --link PATH        also make PATH a symbolic link to the device (replacing an older
                     link there); removed on exit
  --listen [HOST:]PORT
                     listen on TCP instead (HOST 127.0.0.1 unless given; PORT 0 takes a
                     free port) and print tcp://HOST:PORT with the port taken; one client
                     is served at a time, the next once it has left; not with --device or
                     --link
  --duration SECS    stop after SECS seconds (default: run until stopped)
  -h, --help         show this text

While nobody has the pseudo-terminal open (or no client is connected), what the scale
would send is dropped, as on a real line with no listener, so a program that opens it
later reads fresh frames. Ctrl-C (SIGINT), SIGTERM and SIGHUP stop the simulator cleanly
with exit code 0. A refused command line or replies file exits with code 2, a device,
link, port or file that cannot be set up with code 1.

Profiles:
An ask-* scale sends nothing until asked and answers each request with one reply; a
stream-* scale sends frames unasked. Below, the bytes the reading program writes are
escapes and W is the weight with two decimals. The tare command makes the weight now the
tare (weights are net of it from then on), the zero command makes it the new zero; neither
is answered.

  profile        request  tare    zero    what the scale sends (stable; otherwise)
  stream-status  -        -       -       E001250 CR LF (the frames above)
  ask-W          W        T       Z       STX 0012.50 CR; STX ? status-byte CR
  ask-SI         SI\r\n   T\r\n   Z\r\n   S S      12.50 g CR LF; S D, S +, S -
  ask-Q          Q\r\n    T\r\n   Z\r\n   ST,+00012.50  g CR LF; US, OL,
  ask-IP         IP\r\n   T\r\n   Z\r\n       12.50 g    CR LF; ? before CR LF
  ask-W-CR       W\r      T\r     Z\r     LF   12.50kg CR LF 00 CR ETX; 10, 20
  ask-ESC-P      \x1bP    \x1bT   \x1bV   +    12.50 g   CR LF; no unit
  stream-STX     -        T       Z       STX 0x22 0x20 0x20 001250 000000 CR
  stream-ST      -        -       -       ST,GS,+   12.50kg CR LF; US,GS, OL,GS,

A profile with no form of its own for overload or underload sends its unstable form.

Examples:
  scale-sim --scenario pour --link /tmp/scale
  tolvek1s --port COM1=/tmp/scale
  scale-sim --scale ask-SI --scenario states --listen 0 --received /tmp/asked
)";
}

}  // namespace tolvek::sim
