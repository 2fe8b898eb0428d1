#pragma once

// orvobar-sim in a child process, with its standard output read back.
//
// A reader thread drains the output all along: a simulator whose log fills
// the pipe while the test is busy elsewhere (running the control client, say)
// would otherwise stall on its next log line.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test {

class SimProcess {
public:
    using Clock = std::chrono::steady_clock;

    // What output() collects; standard error otherwise stays the test's.
    enum class Streams { Output, OutputAndErrors };

    // Starts the simulator with `arguments`; `environment` entries
    // ("NAME=value") are added to the test's own.
    explicit SimProcess(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {},
                        Streams streams = Streams::Output);
    // Kills the simulator if it still runs.
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads standard output until it contains `text`; false when the time is
    // up or the output ended first.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout);
    // The same until `text` is there `times` times.
    bool wait_for_output(const std::string& text, size_t times, std::chrono::milliseconds timeout);
    // Everything read so far.
    std::string output() const;

    void send_signal(int signal);
    // The exit status, or nothing when the simulator did not end in time or
    // ended by a signal.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

private:
    void read_output();
    // Until the output has ended or `deadline` has come.
    void wait_for_end_of_output(Clock::time_point deadline);

    pid_t pid_ = -1;
    int output_fd_ = -1;
    // Written to stop the reader.
    int stop_fd_ = -1;
    int pidfd_ = -1;
    bool reaped_ = false;
    std::optional<int> exit_status_;

    mutable std::mutex lock_;
    std::condition_variable grown_;
    std::string output_;
    bool ended_ = false;
    std::thread reader_;
};

// orvobar-ctl run to completion (at most 30 seconds) on a data folder.
struct CtlResult {
    int status = -1;
    std::string output;  // standard output and error together
};
CtlResult run_ctl(const std::string& data_dir, const std::string& command);

}  // namespace test
