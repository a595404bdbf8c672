#include "platform/stale_temporary_files.h"

#include "platform/win32/windows_api_win32.h"

#include <memory>
#include <type_traits>
#include <vector>

#include "base/file_names.h"

namespace tolvek {
namespace {

struct CloseSearch {
    void operator()(HANDLE search) const { ::FindClose(search); }
};
using UniqueSearch = std::unique_ptr<std::remove_pointer_t<HANDLE>, CloseSearch>;

bool isPlainFile(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

}  // namespace

void removeStaleTemporaryFiles(const std::string& folder, std::string_view fileName) {
    std::string base = folder;
    if (!base.empty() && base.back() != '\\' && base.back() != '/') {
        base.push_back('\\');
    }
    // The pattern only narrows the search (it also meets short names and other lengths);
    // each long name found is checked whole.
    const std::string pattern = base + "." + std::string(fileName) + ".*";
    WIN32_FIND_DATAA found{};
    const HANDLE first = ::FindFirstFileA(pattern.c_str(), &found);
    if (first == INVALID_HANDLE_VALUE) {
        return;
    }
    const UniqueSearch search(first);
    std::vector<std::string> stale;
    do {
        if (isPlainFile(found.dwFileAttributes) && isTemporaryNameOf(found.cFileName, fileName)) {
            stale.push_back(base + found.cFileName);
        }
    } while (::FindNextFileA(search.get(), &found));
    // The search may describe a link by what it points at (Wine does): the name's own
    // attributes decide.
    for (const std::string& path : stale) {
        const DWORD attributes = ::GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && isPlainFile(attributes)) {
            ::DeleteFileA(path.c_str());
        }
    }
}

}  // namespace tolvek
