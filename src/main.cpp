#include <memory>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "program_entry.h"

int main(int argc, char** argv) {
    const std::unique_ptr<tolvek::Platform> platform = tolvek::makePlatform();
    const std::unique_ptr<tolvek::WindowLayer> windows = tolvek::makeWindowLayer();
    return tolvek::runProgram(std::vector<std::string>(argv, argv + argc), *platform, *windows);
}
