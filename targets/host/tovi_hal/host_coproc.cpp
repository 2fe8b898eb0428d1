#include "host_coproc.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "host_gpio.h"
#include "host_kernel.h"
#include "host_spawn.h"
#include "serial_port.h"
#include "tovi/core/log.h"
#include "tovi_hal_gpio.h"

namespace host {
namespace {

constexpr ToviHalSerialId kLinkPort = ToviHalSerialIdUsart1;
constexpr ToviHalSerialId kBootPort = ToviHalSerialIdUsart2;
constexpr int kLinkFd = 3;
constexpr int kBootFd = 4;
constexpr int kSideFd = 5;
// Above the child's numbers, so that each dup2 really moves (and so drops
// close-on-exec).
constexpr int kAboveChildFds = 10;
constexpr const char* kTag = "Board";

struct Child {
    pid_t pid = -1;
    int side_fd = -1;
    uint64_t link_token = 0;
    uint64_t boot_token = 0;
    std::thread reader;
    // Reaps the program, and tells when it ended without being stopped.
    std::thread watcher;
    // Set once reaped: its number may then belong to another process.
    std::atomic<bool> reaped = false;
};

struct Coproc {
    // Start and stop, one at a time.
    std::mutex power_lock;
    std::vector<std::string> argv;
    std::unique_ptr<Child> child;

    // The side line and what comes back on it.
    std::mutex lock;
    std::condition_variable changed;
    int side_fd = -1;
    unsigned starts = 0;
    std::optional<std::string> answer;
    bool irq_low_sent = false;
    // Why the last program ended by itself, while no other runs.
    std::string ended_how;
    // The program being stopped on purpose: its end is no news.
    pid_t stopping = -1;

    // One control request at a time.
    std::mutex request_lock;
};

Coproc& coproc() {
    static auto* instance = new Coproc;
    return *instance;
}

int move_above_child_fds(int fd) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, kAboveChildFds);
    close(fd);
    return moved;
}

void send_side(const std::string& line) {
    Coproc& state = coproc();
    std::lock_guard guard(state.lock);
    if(state.side_fd < 0) return;
    std::string text = line + "\n";
    // Short lines into a socket that the child drains; a child that stopped
    // reading loses them, as a chip in a stuck state would.
    (void)send(state.side_fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void on_side_line(const std::string& line) {
    if(line == "irq 0") {
        gpio_drive_from_outside(&gpio_917_irq, false);
    } else if(line == "irq 1") {
        gpio_drive_from_outside(&gpio_917_irq, true);
    } else if(line.rfind("ans ", 0) == 0) {
        Coproc& state = coproc();
        std::lock_guard guard(state.lock);
        state.answer = line.substr(4);
        state.changed.notify_all();
    }
}

void read_side(int fd) {
    std::string pending;
    char buffer[512];
    for(;;) {
        ssize_t got = read(fd, buffer, sizeof(buffer));
        if(got < 0 && errno == EINTR) continue;
        if(got <= 0) return;
        pending.append(buffer, static_cast<size_t>(got));
        for(size_t end; (end = pending.find('\n')) != std::string::npos;) {
            on_side_line(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
}

std::string describe_end(int status) {
    if(WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if(WIFSIGNALED(status)) {
        int signal = WTERMSIG(status);
        return "ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")" +
               (WCOREDUMP(status) ? ", core dumped" : "");
    }
    return "ended (status " + std::to_string(status) + ")";
}

// The board's supervision of the chip's program: it is always reaped, and an
// end nobody asked for is logged with its reason. Its lines stay as the dead
// chip leaves them: the link goes silent and the firmware finds out through
// its own error path.
void watch_child(Child* child) {
    int status = 0;
    while(waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
    Coproc& state = coproc();
    std::string how = describe_end(status);
    {
        std::lock_guard guard(state.lock);
        child->reaped = true;
        if(state.stopping == child->pid) return;
        state.ended_how = how;
        state.side_fd = -1;
        state.changed.notify_all();
    }
    TOVI_LOG_E(kTag, "Coprocessor program %ld %s", static_cast<long>(child->pid), how.c_str());
    // Nobody pulls the shared line low any more.
    gpio_drive_from_outside(&gpio_917_irq, true);
}

pid_t spawn_child(const std::vector<std::string>& arguments, int link, int boot, int side) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its standard input is not the simulator's terminal; its standard
    // error is the simulator's, for its own complaints.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, link, kLinkFd);
    posix_spawn_file_actions_adddup2(&actions, boot, kBootFd);
    posix_spawn_file_actions_adddup2(&actions, side, kSideFd);
    pid_t pid = spawn_process(arguments, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// With the power lock held.
void start_child_locked(Coproc& state, bool boot_loader) {
    if(state.child || state.argv.empty()) return;
    int link_world = -1;
    int boot_world = -1;
    std::unique_ptr<SerialWire> link = SerialWire::socket_pair(link_world);
    std::unique_ptr<SerialWire> boot = SerialWire::socket_pair(boot_world);
    int side[2];
    if(!link || !boot || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, side) != 0) return;
    link_world = move_above_child_fds(link_world);
    boot_world = move_above_child_fds(boot_world);
    side[1] = move_above_child_fds(side[1]);

    std::vector<std::string> arguments = state.argv;
    if(boot_loader) arguments.push_back("--boot-loader");
    // The chip lives in the same world: its clock runs at the board's speed.
    arguments.push_back("--time-scale");
    arguments.push_back(std::to_string(host_clock_get_scale()));
    pid_t pid = spawn_child(arguments, link_world, boot_world, side[1]);
    close(link_world);
    close(boot_world);
    close(side[1]);
    if(pid < 0) {
        close(side[0]);
        return;
    }

    auto child = std::make_unique<Child>();
    child->pid = pid;
    child->side_fd = side[0];
    child->link_token = serial_port(kLinkPort).attach(std::move(link));
    child->boot_token = serial_port(kBootPort).attach(std::move(boot));
    {
        std::lock_guard guard(state.lock);
        state.side_fd = side[0];
        state.irq_low_sent = false;
        state.answer.reset();
        state.ended_how.clear();
        state.starts++;
    }
    child->reader = std::thread(read_side, side[0]);
    child->watcher = std::thread(watch_child, child.get());
    // The board's pull-up: the line idles high while nobody pulls it low.
    gpio_drive_from_outside(&gpio_917_irq, true);
    state.child = std::move(child);
    state.changed.notify_all();
}

// With the power lock held.
void stop_child_locked(Coproc& state) {
    if(!state.child) return;
    std::unique_ptr<Child> child = std::move(state.child);
    // Its lines go dead first: the program ends on the end of its link.
    serial_port(kLinkPort).detach(child->link_token);
    serial_port(kBootPort).detach(child->boot_token);
    {
        std::lock_guard guard(state.lock);
        state.side_fd = -1;
        state.changed.notify_all();
    }
    bool reaped;
    {
        std::lock_guard guard(state.lock);
        state.stopping = child->pid;
        reaped = child->reaped;
    }
    shutdown(child->side_fd, SHUT_RDWR);
    child->reader.join();
    close(child->side_fd);
    if(!reaped) kill(child->pid, SIGTERM);
    child->watcher.join();
    {
        std::lock_guard guard(state.lock);
        state.stopping = -1;
        state.ended_how.clear();
    }
    // A chip in reset pulls nothing low.
    gpio_drive_from_outside(&gpio_917_irq, true);
}

// Told in the firmware's thread: the reset line low holds the chip in
// reset; released, it starts, in its boot loader when boot-select is low.
void on_reset_line(GpioDrive drive) {
    Coproc& state = coproc();
    std::lock_guard power(state.power_lock);
    if(drive == GpioDrive::Low) {
        stop_child_locked(state);
    } else if(drive == GpioDrive::High) {
        start_child_locked(state, gpio_drive(&gpio_917_swo) == GpioDrive::Low);
    }
}

void on_irq_line(GpioDrive drive) {
    Coproc& state = coproc();
    bool low = drive == GpioDrive::Low;
    {
        std::lock_guard guard(state.lock);
        if(low == state.irq_low_sent) return;
        state.irq_low_sent = low;
    }
    send_side(low ? "irq 0" : "irq 1");
}

}  // namespace

void coproc_start(const std::vector<std::string>& argv) {
    coproc_stop();
    Coproc& state = coproc();
    if(argv.empty()) return;
    {
        std::lock_guard power(state.power_lock);
        state.argv = argv;
        {
            std::lock_guard guard(state.lock);
            state.starts = 0;
        }
        start_child_locked(state, false);
    }
    gpio_set_drive_listener(&gpio_917_rst, on_reset_line);
    gpio_set_drive_listener(&gpio_917_irq, on_irq_line);
}

void coproc_stop() {
    Coproc& state = coproc();
    gpio_set_drive_listener(&gpio_917_rst, {});
    gpio_set_drive_listener(&gpio_917_irq, {});
    std::lock_guard power(state.power_lock);
    stop_child_locked(state);
    state.argv.clear();
}

pid_t coproc_pid() {
    Coproc& state = coproc();
    std::lock_guard power(state.power_lock);
    return state.child ? state.child->pid : -1;
}

bool coproc_restart() {
    Coproc& state = coproc();
    std::lock_guard power(state.power_lock);
    if(state.argv.empty()) return false;
    stop_child_locked(state);
    start_child_locked(state, false);
    return state.child != nullptr;
}

std::string coproc_state() {
    Coproc& state = coproc();
    std::lock_guard power(state.power_lock);
    std::lock_guard guard(state.lock);
    if(state.argv.empty()) return "none";
    if(!state.child) return "in reset";
    if(!state.ended_how.empty()) return "dead: " + state.ended_how;
    return "running pid " + std::to_string(state.child->pid);
}

bool coproc_control(const std::string& line,
                    std::string& answer,
                    std::chrono::milliseconds timeout) {
    Coproc& state = coproc();
    std::lock_guard request(state.request_lock);
    {
        std::lock_guard guard(state.lock);
        if(state.side_fd < 0) {
            answer = state.ended_how.empty() ? "no coprocessor is running"
                                             : "the coprocessor program " + state.ended_how;
            return false;
        }
        state.answer.reset();
    }
    send_side("ctl " + line);
    std::unique_lock guard(state.lock);
    if(!state.changed.wait_for(guard, timeout,
                               [&state] { return state.answer || state.side_fd < 0; }) ||
       !state.answer) {
        answer = "the coprocessor did not answer";
        return false;
    }
    answer = *state.answer;
    state.answer.reset();
    return true;
}

bool coproc_wait_started(unsigned count, std::chrono::milliseconds timeout) {
    Coproc& state = coproc();
    std::unique_lock guard(state.lock);
    return state.changed.wait_for(guard, timeout, [&] { return state.starts >= count; });
}

}  // namespace host
