#include "host_platform.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::string g_data_dir;

}  // namespace

extern "C" void host_platform_set_data_dir(const char* path) {
    std::lock_guard guard(g_lock);
    g_data_dir = path ? path : "";
}

namespace host {

std::string platform_data_dir() {
    std::lock_guard guard(g_lock);
    return g_data_dir;
}

}  // namespace host
