#include "base/file_names.h"

#include <random>

namespace tolvek {

std::string trimmedSystemText(std::string text) {
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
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
    constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    name_.resize(prefixLength_);
    for (int i = 0; i < 8; ++i) {
        name_ += kLetters[random() % kLetters.size()];
    }
    return name_;
}

}  // namespace tolvek
