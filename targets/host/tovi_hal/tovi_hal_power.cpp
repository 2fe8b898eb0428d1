#include "tovi_hal_power.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tovi/core/check.h"

namespace {

// The arguments the process was started with, as the kernel keeps them.
std::vector<std::string> own_arguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    for(size_t start = 0; start < content.size();) {
        size_t end = content.find('\0', start);
        if(end == std::string::npos) end = content.size();
        arguments.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

}  // namespace

extern "C" void tovi_hal_power_reset(void) {
    // The host's reset: the same program starts over in this process, with
    // the same arguments and so the same data folder, which holds what the
    // board's battery-backed memory keeps.
    std::vector<std::string> arguments = own_arguments();
    std::vector<char*> argv;
    for(std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    tovi_crash("Reset failed");
}
