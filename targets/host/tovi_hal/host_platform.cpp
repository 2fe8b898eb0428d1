#include "host_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

std::mutex g_lock;
std::string g_data_dir;
std::atomic<int> g_log_level{0};

constexpr const char* kDataLockName = "sim.lock";
// "<pid>:<descriptor>" of the data folder's lock held by the process `pid`.
constexpr const char* kDataLockVariable = "ORVOBAR_SIM_DATA_LOCK";
// The lock's descriptor while we hold it, else -1.
std::atomic<int> g_data_lock_fd{-1};

bool same_file(int fd, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The lock's descriptor as this process left it before its reset replaced
// the program. The pid tells it apart from the variable a child inherits.
std::optional<int> descriptor_kept_across_reset(const std::string& path) {
    const char* text = getenv(kDataLockVariable);
    long pid = 0;
    int fd = -1;
    int consumed = 0;
    if(!text || std::sscanf(text, "%ld:%d%n", &pid, &fd, &consumed) != 2 ||
       text[consumed] != '\0' || pid != getpid() || fd < 0 || !same_file(fd, path)) {
        return std::nullopt;
    }
    return fd;
}

// The pid the holder wrote into the lock file, if it has yet.
std::optional<long> holder_pid(int fd) {
    char text[24] = {};
    ssize_t got = pread(fd, text, sizeof(text) - 1, 0);
    long pid = 0;
    if(got <= 0 || std::sscanf(text, "%ld", &pid) != 1 || pid <= 0) return std::nullopt;
    return pid;
}

void record_holder(int fd) {
    std::string pid = std::to_string(getpid()) + "\n";
    if(ftruncate(fd, 0) == 0) (void)!pwrite(fd, pid.data(), pid.size(), 0);
    std::string variable = std::to_string(getpid()) + ":" + std::to_string(fd);
    setenv(kDataLockVariable, variable.c_str(), 1);
}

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

namespace {

// Set by the simulator's main while its stop thread may already end the
// board.
struct EndHandler {
    std::mutex lock;
    std::function<void()> handler;
};

EndHandler& end_handler() {
    static EndHandler end;
    return end;
}

}  // namespace

void platform_set_end_handler(std::function<void()> handler) {
    std::lock_guard guard(end_handler().lock);
    end_handler().handler = std::move(handler);
}

void platform_end(const std::string& why, int status) {
    std::string line = "\r\n" + std::string(program_invocation_short_name) + ": " + why + "\r\n";
    (void)!write(STDOUT_FILENO, line.data(), line.size());
    std::function<void()> handler;
    {
        std::lock_guard guard(end_handler().lock);
        handler = end_handler().handler;
    }
    if(handler) handler();
    _exit(status);
}

void platform_warn(const std::string& text) {
    // One write: lines of threads that warn at once stay whole.
    std::string line = std::string(program_invocation_short_name) + ": warning: " + text + "\n";
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

bool platform_lock_data_dir(const std::string& data_dir, std::string& error) {
    std::string path = data_dir + "/" + kDataLockName;
    // Close-on-exec but across the reset's exec (see
    // platform_keep_data_lock_across_exec): a child process holding it
    // would keep the folder locked after we are gone.
    int fd = descriptor_kept_across_reset(path).value_or(-1);
    if(fd >= 0) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    } else {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
    if(fd < 0) {
        error = "cannot make the lock file " + path + ": " + strerror(errno);
        return false;
    }
    // Our own descriptor from before a reset locks again at once.
    if(flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int failure = errno;
        if(failure == EWOULDBLOCK) {
            std::optional<long> holder = holder_pid(fd);
            error = "the data folder " + data_dir + " is in use by another simulator" +
                    (holder ? " (pid " + std::to_string(*holder) + ")" : std::string());
        } else {
            error = "cannot lock " + path + ": " + strerror(failure);
        }
        close(fd);
        return false;
    }
    record_holder(fd);
    g_data_lock_fd = fd;
    return true;
}

void platform_keep_data_lock_across_exec() {
    int fd = g_data_lock_fd;
    if(fd >= 0) fcntl(fd, F_SETFD, 0);
}

}  // namespace host
