#include <memory>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "broker/broker_publisher.h"
#include "program_entry.h"
#include "serve/weight_service.h"

int main(int argc, char** argv) {
    const std::unique_ptr<tolvek::Platform> platform = tolvek::makePlatform();
    const std::unique_ptr<tolvek::WindowLayer> windows = tolvek::makeWindowLayer();
    // The publishers beside the weight file, each started when the options ask for it; a next
    // publisher is one more maker here.
    const tolvek::PublicationServiceMakers publishers = {tolvek::startWeightService,
                                                         tolvek::startBrokerPublisher};
    return tolvek::runProgram(std::vector<std::string>(argv, argv + argc), *platform, *windows,
                              publishers);
}
