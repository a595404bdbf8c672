#pragma once
// The program's two text files on disk: bytes in, bytes out, no conversion.
// Every failure is raised at the failing call with the error captured there.

#include <string>
#include <string_view>

namespace tolvek {

// True when a file, not a folder, stands at `path`.
bool fileExists(const std::string& path);

// Creates a missing file holding exactly CR LF. Creation is exclusive: a file that has
// appeared by now is left as it is (returns false); a folder at `path` is refused as access
// denied. EInOutError on failure.
bool createMissingTextFile(const std::string& path);

// The whole content of the file, byte for byte. EInOutError on failure.
std::string readFileBytes(const std::string& path);
// The same into `bytes`, whose storage is reused: a caller that keeps it reads a file of
// unchanged size without allocating.
void readFileBytes(const std::string& path, std::string& bytes);

// Makes `bytes` the whole content of the file, so that a reader sees either the previous
// content or the new one, never a part of it. The new file gets the permissions a plain
// creation gives. A file that is read-only, or that this user may not write, is refused
// and left untouched.
// EFCreateError ("Cannot create file "<full path>". <system text>") when the file cannot be
// created or replaced; EWriteError when writing fails (the previous content is kept).
void replaceFileContent(const std::string& path, std::string_view bytes);

}  // namespace tolvek
