/*
 * Words the message for a refused creation, and makes and recognises temporary names from the same
 * letters and random length, so a change to the layout of a name has to be made in both places.
 */
#include "base/file_names.h"

#include <random>

namespace tolvek {
namespace {

constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 8;

}  // namespace

std::string trimmedSystemText(std::string text) {
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        // The cast keeps bytes from 0x80 up, which a signed char would make negative and so trim.
        if (last > ' ' && last != '.' && last != 0x7F) {
            break;
        }
        text.pop_back();
    }
    return text;
}

std::string cannotCreateMessage(std::string_view fullPath, std::string systemText) {
    return "Cannot create file \"" + std::string(fullPath) + "\". " +
           trimmedSystemText(std::move(systemText));
}

// The caller's string must outlive this object, which keeps only a reference to it and the length
// of the fixed part.
TemporaryNameBeside::TemporaryNameBeside(std::string_view folder, std::string_view fileName,
                                         std::string& name)
    : name_(name) {
    name_.assign(folder);
    name_ += '.';
    name_ += fileName;
    name_ += '.';
    prefixLength_ = name_.size();
}

const std::string& TemporaryNameBeside::next() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    name_.resize(prefixLength_);
    for (std::size_t i = 0; i < kRandomLength; ++i) {
        name_ += kLetters[random() % kLetters.size()];
    }
    return name_;
}

bool isTemporaryNameOf(std::string_view name, std::string_view fileName) {
    // The length is tested first because it makes front() and the index valid: for a.txt a name
    // needs 5 + 2 + 8 = 15 characters, with the second dot at index 6.
    if (name.size() != fileName.size() + 2 + kRandomLength || name.front() != '.' ||
        name.substr(1, fileName.size()) != fileName || name[fileName.size() + 1] != '.') {
        return false;
    }
    const std::string_view random = name.substr(fileName.size() + 2);
    return random.find_first_not_of(kLetters) == std::string_view::npos;
}

}  // namespace tolvek
