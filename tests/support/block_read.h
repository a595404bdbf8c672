#pragma once
// The whole file as the OS layer's readFileInBlocks hands it over, with the size of each block.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_files.h"

namespace tolvek::test {

struct BlockRead {
    std::string bytes;
    std::vector<std::size_t> blockSizes;
};

inline BlockRead readInBlocks(const std::string& path) {
    BlockRead read;
    readFileInBlocks(path, [&read](std::string_view block) {
        read.bytes.append(block);
        read.blockSizes.push_back(block.size());
        return true;
    });
    return read;
}

}  // namespace tolvek::test
