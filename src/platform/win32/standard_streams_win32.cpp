/*
 * Attaches the process to its parent's console and gathers output text until a flush.
 * useParentConsole has to run before a HandleStream meant for that console is built, because the
 * stream keeps the handle it was given. overflow and xsputn only append to one string; sync alone
 * writes it out, so text must be flushed before the stream is destroyed.
 */
#include "platform/win32/standard_streams_win32.h"

#include <io.h>

#include <algorithm>
#include <cstdio>

namespace tolvek {
namespace {

// Points a C stream and its standard handle at the console.
void reopenOnConsole(FILE* stream, DWORD which) {
    if (std::freopen("CONOUT$", "w", stream) == nullptr) {
        return;
    }
    const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
    if (handle != -1) {
        ::SetStdHandle(which, reinterpret_cast<HANDLE>(handle));
    }
}

}  // namespace

bool leadsSomewhere(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

bool useParentConsole() {
    // Both are asked before attaching, so that the answers describe the handles the process
    // started with.
    const bool outputLeads = leadsSomewhere(::GetStdHandle(STD_OUTPUT_HANDLE));
    const bool errorLeads = leadsSomewhere(::GetStdHandle(STD_ERROR_HANDLE));
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) {
        // ERROR_ACCESS_DENIED: this process has a console already.
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    }
    if (!outputLeads) {
        reopenOnConsole(stdout, STD_OUTPUT_HANDLE);
    }
    if (!errorLeads) {
        reopenOnConsole(stderr, STD_ERROR_HANDLE);
    }
    return true;
}

HandleStream::HandleStream(HANDLE handle) : std::ostream(nullptr), buffer_(handle) {
    // The base is built before buffer_, so the buffer is set here; rdbuf also clears the bad state
    // a null buffer leaves.
    rdbuf(&buffer_);
}

HandleStream::Buffer::int_type HandleStream::Buffer::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        pending_.push_back(traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
}

std::streamsize HandleStream::Buffer::xsputn(const char* bytes, std::streamsize count) {
    pending_.append(bytes, static_cast<std::size_t>(count));
    return count;
}

// Writes what has collected; a handle that leads nowhere or a failed write loses it quietly.
int HandleStream::Buffer::sync() {
    std::string bytes;
    // Emptied before writing, so lost text is not tried again at the next flush.
    bytes.swap(pending_);
    if (!leadsSomewhere(handle_)) {
        return 0;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        // 150000 bytes go as 65536, 65536 and 18928 when each write takes its whole chunk.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 65536));
        if (!::WriteFile(handle_, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            break;
        }
        done += written;
    }
    return 0;
}

}  // namespace tolvek
