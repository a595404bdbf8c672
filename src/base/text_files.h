#pragma once
// The program's two text files as the logic sees them: bytes in, bytes out, no conversion.
// The OS layer implements it (platform/text_files.h says how each call behaves); tests may
// hand in another implementation.
//
// exists:         true when a file, not a folder, stands at `path`.
// createMissing:  creates a missing file holding exactly CR LF; false when one appeared
//                 meanwhile (left as it is). EInOutError on failure.
// readInBlocks:   the content, block after block, to `consume` until it returns false.
//                 EInOutError on failure.
// stamp:          the file's modification time and size, to tell a changed file without
//                 reading it; nothing when no file stands at `path` (a folder, a FIFO or a
//                 device gives a stamp: reading it then fails as it would).
// replaceContent: makes `bytes` the whole content, so that a reader sees either the previous
//                 content or the new one. EFCreateError or EWriteError on failure.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

struct FileStamp {
    std::int64_t modified = 0;  // in the system's own units
    std::uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

class TextFiles {
  public:
    virtual ~TextFiles() = default;
    virtual bool exists(const std::string& path) const = 0;
    virtual bool createMissing(const std::string& path) const = 0;
    virtual void readInBlocks(const std::string& path,
                              const std::function<bool(std::string_view block)>& consume) const = 0;
    virtual std::optional<FileStamp> stamp(const std::string& path) const = 0;
    virtual void replaceContent(const std::string& path, std::string_view bytes) const = 0;
};

}  // namespace tolvek
