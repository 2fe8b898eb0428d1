#include "host_platform.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex g_lock;
std::string g_data_dir;
std::atomic<int> g_log_level{0};

}  // namespace

extern "C" void host_platform_set_data_dir(const char* path) {
    std::lock_guard guard(g_lock);
    g_data_dir = path ? path : "";
}

extern "C" void host_platform_set_log_level(int level) {
    g_log_level = level;
}

extern "C" int host_platform_get_log_level(void) {
    return g_log_level;
}

namespace host {

std::string platform_data_dir() {
    std::lock_guard guard(g_lock);
    return g_data_dir;
}

std::string platform_data_path(const std::string& name) {
    std::string dir = platform_data_dir();
    return dir.empty() ? dir : dir + "/" + name;
}

}  // namespace host
