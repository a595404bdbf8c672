#include "scale/scale_writer.h"

namespace tolvek {

bool ScaleWriter::ask(TComPort& port, std::string_view request) {
    forgetClosedLine(port);
    // Bytes of an earlier request still to send go now, in place of a new request.
    const bool earlierWaiting = !waiting_.empty();
    flush(port);
    if (earlierWaiting || port.UnsentBytes() > 0) {
        return false;
    }
    waiting_ = request;
    flush(port);
    return true;
}

void ScaleWriter::command(TComPort& port, std::string_view bytes) {
    forgetClosedLine(port);
    if (waiting_.find(bytes) == std::string::npos) {
        waiting_ += bytes;
    }
    flush(port);
}

void ScaleWriter::forgetClosedLine(const TComPort& port) {
    if (port.openings() != opening_) {
        waiting_.clear();
        opening_ = port.openings();
    }
}

void ScaleWriter::flush(TComPort& port) {
    if (!waiting_.empty()) {
        waiting_.erase(0, port.WriteStr(waiting_));
    }
}

}  // namespace tolvek
