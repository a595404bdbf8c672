/*
 * Each row pairs the raw bytes of one reply with the reading expected from it, and saved() derives
 * from that reading the text the weight file should hold. recordedReplies() builds the table on
 * first use and recordedRepliesOf() copies out one profile's rows in table order. That order
 * matters to the helpers in support/reply_runs.h: they write the replies out for the simulator in
 * it and look for the saving rows in the same sequence in the change log.
 */
#pragma once
// Replies as each kind of scale sends them (frame end included), and what the program reads
// from them: one table for the pattern tests, the form's ticks and the real program against
// the simulator. Each profile's weights differ from row to row, so that a change log shows
// every row that saves.

#include <string>
#include <vector>

#include "weight/reply_pattern.h"

namespace tolvek::test {

struct RecordedReply {
    std::string name;     // "ask-SI stable"
    // recordedRepliesOf compares this text exactly, so it must be spelled the same in each row of
    // a profile.
    std::string profile;  // the built-in profile that reads it
    // Built from a string literal, so a zero byte would cut the reply short; the rows hold none.
    std::string reply;    // the bytes the scale sends
    ReplyReading::Kind kind;
    // Stays 0 in NoMatch and NotAWeight rows; TooWide rows do carry one.
    char status = 0;     // Reading: the status published
    // Shorter numbers are padded with spaces on the left, so 12.50 stands here as " 12.50". It is
    // empty for over and under rows, even where the reply carries digits such as 99.99.
    std::string weight;  // Reading with a weight: the six characters; TooWide: the weight

    // What the weight file holds once this reply is published; empty when it saves nothing.
    std::string saved() const {
        // The kind is tested first because a TooWide row holds a status and a weight: "1234.567"
        // with 'E' would otherwise come back as saved text.
        if (kind != ReplyReading::Kind::Reading) {
            return {};
        }
        // Over range saves this fixed eleven-character text in place of a weight, so such a row
        // counts as saving although its weight is empty.
        if (status == 'O') {
            return "- - - - - -";
        }
        // Under range has a status but saves nothing; 'E' and 'M' rows save their weight as it
        // stands.
        return status == 'U' ? std::string() : weight;
    }
};

inline const std::vector<RecordedReply>& recordedReplies() {
    using K = ReplyReading::Kind;
    // A \x escape takes in every hex digit after it, so a literal is split where one follows:
    // "\x02" "0012.50\r" is the byte 2 and then the digits, whereas "\x02-003.40\r" needs no
    // split. The weight can differ in form from the reply: ask-W's 0012.50 gives " 12.50",
    // stream-status's 001258 keeps its zeros, and stream-STX's 000346 gives "  -346", its third
    // byte being \x22 where the stable row has \x20.
    static const std::vector<RecordedReply> rows = {
        {"stream-status stable", "stream-status", "E001258\r\n", K::Reading, 'E', "001258"},
        {"stream-status motion", "stream-status", "M001268\r\n", K::Reading, 'M', "001268"},
        {"stream-status over", "stream-status", "O000000\r\n", K::Reading, 'O', ""},
        {"stream-status under", "stream-status", "U000000\r\n", K::Reading, 'U', ""},
        {"stream-status negative", "stream-status", "E-01258\r\n", K::Reading, 'E', "-01258"},
        {"stream-status garbled", "stream-status", "E0+1250\r\n", K::NotAWeight, 0, ""},
        {"stream-status control byte", "stream-status",
         "E00\x01"
         "250\r\n",
         K::NotAWeight, 0, ""},

        {"ask-W stable", "ask-W",
         "\x02"
         "0012.50\r",
         K::Reading, 'E', " 12.50"},
        {"ask-W motion", "ask-W", "\x02?\x21\r", K::NoMatch, 0, ""},
        {"ask-W negative", "ask-W", "\x02-003.40\r", K::Reading, 'E', " -3.40"},
        {"ask-W too wide", "ask-W",
         "\x02"
         "1234.567\r",
         K::TooWide, 'E', "1234.567"},
        {"ask-W garbled", "ask-W",
         "\x02"
         "00+1250\r",
         K::NoMatch, 0, ""},

        {"ask-SI stable", "ask-SI", "S S      12.51 g\r\n", K::Reading, 'E', " 12.51"},
        {"ask-SI motion", "ask-SI", "S D      12.61 g\r\n", K::Reading, 'M', " 12.61"},
        {"ask-SI over", "ask-SI", "S +\r\n", K::Reading, 'O', ""},
        {"ask-SI under", "ask-SI", "S -\r\n", K::Reading, 'U', ""},
        {"ask-SI negative", "ask-SI", "S S      -3.41 g\r\n", K::Reading, 'E', " -3.41"},
        {"ask-SI too wide", "ask-SI", "S S   1234.567 g\r\n", K::TooWide, 'E', "1234.567"},
        {"ask-SI garbled", "ask-SI",
         "S S    1\x0b"
         "2.5 g\r\n",
         K::NoMatch, 0, ""},

        {"ask-Q stable", "ask-Q", "ST,+00012.52  g\r\n", K::Reading, 'E', " 12.52"},
        {"ask-Q motion", "ask-Q", "US,+00012.62  g\r\n", K::Reading, 'M', " 12.62"},
        {"ask-Q over", "ask-Q", "OL,+99999.99  g\r\n", K::Reading, 'O', ""},
        {"ask-Q negative", "ask-Q", "ST,-00003.42  g\r\n", K::Reading, 'E', " -3.42"},
        {"ask-Q too wide", "ask-Q", "ST,+01234.567 g\r\n", K::TooWide, 'E', "1234.567"},
        {"ask-Q garbled", "ask-Q", "ST,+000?12.52  g\r\n", K::NoMatch, 0, ""},

        {"ask-IP stable", "ask-IP", "    12.53 g   \r\n", K::Reading, 'E', " 12.53"},
        {"ask-IP motion", "ask-IP", "    12.63 g  ?\r\n", K::Reading, 'M', " 12.63"},
        {"ask-IP negative", "ask-IP", "    -3.43 g   \r\n", K::Reading, 'E', " -3.43"},
        {"ask-IP too wide", "ask-IP", " 1234.567 g   \r\n", K::TooWide, 'E', "1234.567"},
        {"ask-IP garbled", "ask-IP", "    12.5x3 g   \r\n", K::NoMatch, 0, ""},

        {"ask-W-CR stable", "ask-W-CR", "\n  12.54kg\r\n00\r\x03", K::Reading, 'E', " 12.54"},
        {"ask-W-CR motion", "ask-W-CR", "\n  12.64kg\r\n10\r\x03", K::Reading, 'M', " 12.64"},
        {"ask-W-CR over", "ask-W-CR", "\n  99.99kg\r\n20\r\x03", K::Reading, 'O', ""},
        {"ask-W-CR negative", "ask-W-CR", "\n  -3.44kg\r\n00\r\x03", K::Reading, 'E', " -3.44"},
        {"ask-W-CR too wide", "ask-W-CR", "\n1234.567kg\r\n00\r\x03", K::TooWide, 'E', "1234.567"},
        {"ask-W-CR garbled", "ask-W-CR", "\n  1?.54kg\r\n00\r\x03", K::NoMatch, 0, ""},

        {"ask-ESC-P stable", "ask-ESC-P", "+    12.55 g  \r\n", K::Reading, 'E', " 12.55"},
        {"ask-ESC-P motion", "ask-ESC-P", "+    12.65    \r\n", K::Reading, 'M', " 12.65"},
        {"ask-ESC-P negative", "ask-ESC-P", "-     3.45 g  \r\n", K::Reading, 'E', " -3.45"},
        {"ask-ESC-P too wide", "ask-ESC-P", "+ 1234.567 g  \r\n", K::TooWide, 'E', "1234.567"},
        {"ask-ESC-P garbled", "ask-ESC-P", "+    12.55 g\x07 \r\n", K::NoMatch, 0, ""},

        {"stream-STX stable", "stream-STX",
         "\x02\x22\x20\x20"
         "001256000000\r",
         K::Reading, 'E', "001256"},
        {"stream-STX motion", "stream-STX",
         "\x02\x22\x28\x20"
         "001266000000\r",
         K::Reading, 'M', "001266"},
        {"stream-STX over", "stream-STX",
         "\x02\x22\x24\x20"
         "999999000000\r",
         K::Reading, 'O', ""},
        {"stream-STX negative", "stream-STX",
         "\x02\x22\x22\x20"
         "000346000000\r",
         K::Reading, 'E', "  -346"},
        {"stream-STX garbled", "stream-STX",
         "\x02\x22\x20\x20"
         "0+1256000000\r",
         K::NoMatch, 0, ""},

        {"stream-ST stable", "stream-ST", "ST,GS,+   12.57kg\r\n", K::Reading, 'E', " 12.57"},
        {"stream-ST motion", "stream-ST", "US,GS,+   12.67kg\r\n", K::Reading, 'M', " 12.67"},
        {"stream-ST over", "stream-ST", "OL,GS,+   99.99kg\r\n", K::Reading, 'O', ""},
        {"stream-ST negative", "stream-ST", "ST,NT,-    3.47kg\r\n", K::Reading, 'E', " -3.47"},
        {"stream-ST too wide", "stream-ST", "ST,GS,+1234.567kg\r\n", K::TooWide, 'E', "1234.567"},
        {"stream-ST garbled", "stream-ST",
         "ST,GS,+  1\x7f"
         "2.57kg\r\n",
         K::NoMatch, 0, ""},
    };
    return rows;
}

// The rows of one profile, in order.
inline std::vector<RecordedReply> recordedRepliesOf(const std::string& profile) {
    // The rows are copies, so a caller may alter them without touching the shared table; a profile
    // that has no row gives an empty vector.
    std::vector<RecordedReply> rows;
    for (const RecordedReply& row : recordedReplies()) {
        if (row.profile == profile) {
            rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace tolvek::test
