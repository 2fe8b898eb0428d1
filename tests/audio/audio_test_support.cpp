/*
 * Observes the amplifier enable line through a host GPIO drive listener, and also runs sox as a
 * child process and loads raw sample files. Edges are counted under a mutex, and every change
 * wakes any waiter. The constructor installs the listener and the destructor removes it, so the
 * counters only move while an AmplifierLine exists. The line's level is read before the listener
 * goes in, so the first callback compares against the real state.
 */
#include "audio_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host_spawn.h"

namespace test {

AmplifierLine::AmplifierLine(int pulses) : pulses_(pulses) {
    // Starting from the present drive means a line that is already high does not count as a rising
    // edge.
    high_ = host::gpio_drive(&gpio_audio_en) == host::GpioDrive::High;
    host::gpio_set_drive_listener(&gpio_audio_en, [this](host::GpioDrive drive) {
        std::lock_guard guard(lock_);
        const bool high = drive == host::GpioDrive::High;
        if(high && !high_) {
            rising_edges_++;
            pulses_since_off_++;
        }
        if(!high && high_) {
            falls_++;
            // A fall counts as a power-off only once pulses_ rising edges have been seen since the
            // last one. With 4, the falls after pulses 1 to 3 are not counted, and the fall after
            // the fourth is.
            if(pulses_since_off_ >= pulses_) {
                power_offs_++;
                pulses_since_off_ = 0;
            }
        }
        high_ = high;
        // Every change wakes wait_for_power_offs, which rechecks its count under the lock.
        changed_.notify_all();
    });
}

AmplifierLine::~AmplifierLine() {
    // An empty listener detaches the callback, which captures this and must not outlive it.
    host::gpio_set_drive_listener(&gpio_audio_en, {});
}

int AmplifierLine::rising_edges() const {
    std::lock_guard guard(lock_);
    return rising_edges_;
}

int AmplifierLine::falls() const {
    std::lock_guard guard(lock_);
    return falls_;
}

int AmplifierLine::power_offs() const {
    std::lock_guard guard(lock_);
    return power_offs_;
}

bool AmplifierLine::wait_for_power_offs(int count, std::chrono::seconds patience) {
    std::unique_lock guard(lock_);
    // Returns true at once if count is already reached. Returns false if patience runs out first.
    return changed_.wait_for(guard, patience, [&] { return power_offs_ >= count; });
}

bool run_sox(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"sox"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // sox's standard output is discarded so it does not mix into the test output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = host::spawn_process(command, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if(pid < 0) return false;
    int status = 0;
    // A signal can interrupt waitpid, so it is retried; any other error reports failure.
    while(waitpid(pid, &status, 0) < 0) {
        if(errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<int16_t> read_samples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An odd byte count is padded with a zero so the last byte forms a whole sample.
    if(bytes.size() % 2) bytes.push_back('\0');
    std::vector<int16_t> samples(bytes.size() / 2);
    // The copy keeps the host's byte order; an empty file gives an empty vector.
    if(!bytes.empty()) std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples;
}

}  // namespace test
