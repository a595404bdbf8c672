/*
 * Gives tests a private place on disk and helpers that write and read whole files byte for byte.
 * The folder exists from the constructor to the destructor, so the object has to outlive whatever
 * still uses its paths. Paths for writeBytes() and readBytes() usually come from file(), while
 * names() shows what a test left behind.
 */
#pragma once
// A fresh temporary folder, removed with everything in it at the end of the test.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek::test {

class TempDir {
  public:
    TempDir() {
        std::random_device random;
        // create_directory returns false when the folder already exists, so a taken name costs one
        // attempt and another number is drawn.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() /
                                   ("tolvek-" + std::to_string(random() % 1000000000u));
            // Created exclusively: an existing folder of that name is never shared.
            if (std::filesystem::create_directory(candidate)) {
                // Replaces the whole mode: group and others lose all access.
                std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("no free temporary folder name");
    }
    ~TempDir() {
        // Write permission first: Windows deletes no read-only file.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // `name` may have several parts, as in "elsewhere/target"; nothing is created here.
    std::string file(std::string_view name) const { return (path_ / name).string(); }

    // The names of everything in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            found.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no fixed order, so sorting makes results comparable.
        std::sort(found.begin(), found.end());
        return found;
    }

  private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::string& path, std::string_view bytes) {
    // Binary mode keeps '\n' from becoming "\r\n" on Windows.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tolvek::test
