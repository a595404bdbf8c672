#pragma once
// A fresh folder under the Windows temporary folder, removed with everything in it at the
// end of the test (read-only marks cleared first: Windows deletes no read-only file).
// Plus the test's own way to put bytes into a file and take them out again.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/windows_api_win32.h"

namespace tolvek::test {

class TempFolder {
  public:
    TempFolder() {
        char temp[MAX_PATH + 1];
        const DWORD length = ::GetTempPathA(sizeof temp, temp);
        if (length == 0 || length > MAX_PATH) {
            throw std::runtime_error("GetTempPathA failed");
        }
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            // GetTempPathA ends with a separator.
            const std::string candidate =
                std::string(temp, length) + "tolvek-" + std::to_string(random() % 1000000000u);
            // Created exclusively: an existing folder of that name is never shared.
            if (::CreateDirectoryA(candidate.c_str(), nullptr)) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("no free temporary folder name");
    }
    ~TempFolder() {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            ::SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Absolute, without a trailing separator.
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "\\" + std::string(name); }

    // The names of everything in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

  private:
    std::string path_;
};

inline void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tolvek::test
