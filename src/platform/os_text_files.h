#pragma once
// The text files of the OS layer this program links, as the logic's TextFiles: each call goes
// to the function of platform/text_files.h that the OS layer defines.

#include "base/text_files.h"
#include "platform/text_files.h"

namespace tolvek {

class OsTextFiles final : public TextFiles {
  public:
    bool exists(const std::string& path) const override { return fileExists(path); }
    bool createMissing(const std::string& path) const override {
        return createMissingTextFile(path);
    }
    void readInBlocks(const std::string& path,
                      const std::function<bool(std::string_view block)>& consume) const override {
        readFileInBlocks(path, consume);
    }
    std::optional<FileStamp> stamp(const std::string& path) const override {
        return fileStamp(path);
    }
    void replaceContent(const std::string& path, std::string_view bytes) const override {
        replaceFileContent(path, bytes);
    }
};

}  // namespace tolvek
