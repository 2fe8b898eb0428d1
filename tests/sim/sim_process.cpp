#include "sim_process.h"

#include "host_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace test {
namespace {

// Clamped at zero, because a negative timeout makes poll wait forever rather than return at once.
int remaining_ms(SimProcess::Clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SimProcess::Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Counts overlapping matches: the search resumes one past each match's start, so "aa" occurs twice
// in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t found = 0;
    for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        found++;
    return found;
}

}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment,
                       Streams streams) {
    int pipe_fds[2];
    // Both ends are close-on-exec; the child keeps only the dup2 copies. On failure, pid_ stays
    // -1, so started() is false and no reader starts.
    if(pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    output_fd_ = pipe_fds[0];

    // argv points into argument_texts and envp into environment_texts, so both vectors must
    // outlive posix_spawn.
    std::vector<std::string> argument_texts{ORVOBAR_SIM_PATH};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for(std::string& text : argument_texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment_texts;
    for(char** entry = environ; *entry; entry++)
        environment_texts.emplace_back(*entry);
    environment_texts.insert(environment_texts.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for(std::string& text : environment_texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    if(streams == Streams::OutputAndErrors) {
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    }
    host::ChildSignals signals;
    pid_t pid = -1;
    if(posix_spawn(&pid, argv[0], &actions, signals.get(), argv.data(), envp.data()) == 0) {
        pid_ = pid;
        // The pidfd is -1 when pidfd_open fails, and wait_for_exit then gives nothing.
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close, or the reader would never see end of file after the
    // child's side closes.
    close(pipe_fds[1]);
    // Without the eventfd no reader starts, and output stays empty.
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    if(stop_fd_ >= 0) reader_ = std::thread([this] { read_output(); });
}

SimProcess::~SimProcess() {
    // The child is killed and reaped first; only then is the reader stopped and joined, and
    // descriptors closed last so the reader never polls a closed one.
    if(pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if(reader_.joinable()) {
        uint64_t one = 1;
        (void)!write(stop_fd_, &one, sizeof(one));
        reader_.join();
    }
    if(stop_fd_ >= 0) close(stop_fd_);
    if(pidfd_ >= 0) close(pidfd_);
    if(output_fd_ >= 0) close(output_fd_);
}

void SimProcess::read_output() {
    pollfd poll_fds[2] = {{output_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    char buffer[4096];
    for(;;) {
        int ready = poll(poll_fds, 2, -1);
        if(ready < 0 && errno == EINTR) continue;
        // A stop request or a poll error ends reading, even with output still pending.
        if(ready < 0 || poll_fds[1].revents) break;
        ssize_t got = read(output_fd_, buffer, sizeof(buffer));
        if(got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Zero is end of file; any other read error also ends reading.
        if(got <= 0) break;
        std::lock_guard<std::mutex> hold(lock_);
        output_.append(buffer, static_cast<size_t>(got));
        grown_.notify_all();
    }
    std::lock_guard<std::mutex> hold(lock_);
    // ended_ lets waiters stop before their timeout once nothing more can arrive.
    ended_ = true;
    grown_.notify_all();
}

std::string SimProcess::output() const {
    std::lock_guard<std::mutex> hold(lock_);
    return output_;
}

void SimProcess::wait_for_end_of_output(Clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(lock_);
    grown_.wait_until(hold, deadline, [this] { return ended_; });
}

bool SimProcess::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
    return wait_for_output(text, 1, timeout);
}

bool SimProcess::wait_for_output(const std::string& text,
                                 size_t times,
                                 std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(lock_);
    // Without a reader, output_ never grows, so one count of it is final.
    if(!reader_.joinable()) return occurrences(output_, text) >= times;
    // Only what arrived since the last look needs searching again.
    size_t found = 0;
    size_t searched = 0;
    auto seen_enough = [&] {
        // Resuming text.size() - 1 bytes before the old end finds matches that straddle old and
        // new data, without recounting those wholly inside the old data. For "done" after 10
        // bytes, the search restarts at 7.
        size_t from = searched >= text.size() ? searched - text.size() + 1 : 0;
        for(size_t at = output_.find(text, from); at != std::string::npos;
            at = output_.find(text, at + 1)) {
            found++;
        }
        searched = output_.size();
        // An ended output stops the wait early, so a dead simulator fails fast instead of taking
        // the whole timeout.
        return found >= times || ended_;
    };
    // wait_for tests the predicate before sleeping, so output that is already there counts at
    // once.
    grown_.wait_for(hold, timeout, seen_enough);
    return found >= times;
}

void SimProcess::send_signal(int signal) {
    // After reaping, the pid may belong to another process, so no signal is sent.
    if(pid_ > 0 && !reaped_) kill(pid_, signal);
}

std::optional<int> SimProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    if(pid_ <= 0 || pidfd_ < 0) return std::nullopt;
    Clock::time_point deadline = Clock::now() + timeout;
    if(!reaped_) {
        // The process's descriptor becomes readable when it ends.
        pollfd poll_fd{pidfd_, POLLIN, 0};
        int ready;
        do {
            ready = poll(&poll_fd, 1, remaining_ms(deadline));
        } while(ready < 0 && errno == EINTR);
        // On timeout or poll error, reaped_ stays false, so a later call can wait again.
        if(ready <= 0) return std::nullopt;
        int status = 0;
        if(waitpid(pid_, &status, 0) != pid_) return std::nullopt;
        reaped_ = true;
        // An end by a signal gives no status.
        exit_status_ = WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    // What it wrote last.
    wait_for_end_of_output(deadline);
    return exit_status_;
}

CtlResult run_ctl(const std::string& data_dir, const std::string& command) {
    // `timeout 30` bounds the client, and 2>&1 merges its error into the output. data_dir and
    // command go into the shell line unquoted, so the shell splits them at spaces into arguments.
    std::string line = std::string("timeout 30 ") + ORVOBAR_CTL_PATH + " --data " + data_dir + " " +
                       command + " 2>&1";
    CtlResult result;
    FILE* pipe = popen(line.c_str(), "r");
    if(!pipe) return result;
    char buffer[512];
    size_t got;
    while((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, got);
    int status = pclose(pipe);
    // Anything other than a normal exit, including popen's failure above, leaves the status at -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace test
