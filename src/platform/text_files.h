#pragma once
// The program's two text files on disk, as each OS layer implements them: bytes in, bytes
// out, no conversion.
// Every failure is raised at the failing call with the error captured there.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/text_files.h"

namespace tolvek {

// True when a file, not a folder, stands at `path`.
bool fileExists(const std::string& path);

// Modification time and size of what stands at `path`; nothing when nothing does (or it
// cannot be looked at: reading then says why).
std::optional<FileStamp> fileStamp(const std::string& path);

// Creates a missing file holding exactly CR LF. Creation is exclusive: a file that has
// appeared by now is left as it is (returns false); a folder at `path` is refused as access
// denied. EInOutError on failure.
bool createMissingTextFile(const std::string& path);

// Size of the blocks readFileInBlocks hands over (the last one may be shorter).
inline constexpr std::size_t kFileBlockSize = 16384;

// The content of the file, byte for byte, handed to `consume` block after block, in order,
// from a fixed buffer (an empty file gives no block): memory stays the same for a file of
// any size, and `consume` copies what it keeps. Reading stops early, and the file is
// closed, once `consume` returns false. EInOutError on failure.
void readFileInBlocks(const std::string& path,
                      const std::function<bool(std::string_view block)>& consume);

// Makes `bytes` the whole content of the file, so that a reader sees either the previous
// content or the new one, never a part of it. A new file gets the permissions a plain
// creation gives; on POSIX a replaced one keeps its permission bits, and its owner and group
// where this user may set them. A file that is read-only, or that this user may not write,
// is refused and left untouched. Where the folder lets this user write the file but create
// nothing beside it, the content is replaced in place: the new bytes from the start, then the
// end set after them, so that a reader never finds the file empty. On POSIX that is done under
// an exclusive flock, waited for a few tens of milliseconds at most (the save then fails naming
// flock): a reader that takes the shared lock sees the old content or the new one whole, one
// that does not may find the new bytes followed by the rest of longer old ones for that moment.
// Windows holds the file unshared meanwhile.
// EFCreateError ("Cannot create file "<full path>". <system text>") when the file cannot be
// created or replaced; EWriteError when writing fails (the previous content is kept, except
// by a replacement in place).
void replaceFileContent(const std::string& path, std::string_view bytes);

}  // namespace tolvek
