// The firmware's entry on the host: the processor side of the simulator.
// It starts the core runtime with the Init thread, sends the log to standard
// output (the host's log serial port) and runs until interrupted.

#include <getopt.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host_kernel.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/thread.h"

namespace {

constexpr const char* kUsage =
    "Usage: orvobar-sim [options]\n"
    "\n"
    "Runs the ORVO Bar firmware on this computer. The log goes to standard\n"
    "output; Ctrl+C ends the simulator.\n"
    "\n"
    "Options:\n"
    "  --data DIR          folder for what the simulated board keeps between runs\n"
    "                      (default: $XDG_STATE_HOME/orvobar-sim or ~/.local/state/orvobar-sim)\n"
    "  --time-scale N      run the clock N times faster than real time (default 1)\n"
    "  -h, --help          show this text\n";

struct Options {
    std::string data_dir;
    double time_scale = 1.0;
};

std::string default_data_dir() {
    if(const char* state = getenv("XDG_STATE_HOME"); state && *state) {
        return std::string(state) + "/orvobar-sim";
    }
    const char* home = getenv("HOME");
    return std::string(home ? home : ".") + "/.local/state/orvobar-sim";
}

bool parse_options(int argc, char** argv, Options& options) {
    static const option long_options[] = {
        {"data", required_argument, nullptr, 'd'},
        {"time-scale", required_argument, nullptr, 's'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    options.data_dir = default_data_dir();
    int option;
    while((option = getopt_long(argc, argv, "h", long_options, nullptr)) != -1) {
        switch(option) {
        case 'd':
            options.data_dir = optarg;
            break;
        case 's': {
            char* end = nullptr;
            options.time_scale = strtod(optarg, &end);
            if(!end || *end || !(options.time_scale > 0)) {
                fprintf(stderr, "orvobar-sim: --time-scale needs a positive number\n");
                return false;
            }
            break;
        }
        case 'h':
            fputs(kUsage, stdout);
            exit(EXIT_SUCCESS);
        default:
            fputs(kUsage, stderr);
            return false;
        }
    }
    return true;
}

void write_stdout(const uint8_t* data, size_t size, void*) {
    // Straight to the file descriptor: the log port is unbuffered, and a
    // crash report must be out before the process ends.
    while(size > 0) {
        ssize_t written = write(STDOUT_FILENO, data, size);
        if(written <= 0) return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

int32_t init_task(void*) {
    TOVI_LOG_I("Quintor", "Startup complete");
    tovi_thread_scrub();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if(!parse_options(argc, argv, options)) return EXIT_FAILURE;
    host_clock_set_scale(options.time_scale);
    std::error_code error;
    std::filesystem::create_directories(options.data_dir, error);
    if(error) {
        fprintf(stderr, "orvobar-sim: cannot use %s: %s\n", options.data_dir.c_str(),
                error.message().c_str());
        return EXIT_FAILURE;
    }

    // Ctrl+C and termination are taken by this thread alone, below.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    tovi_thread_init();
    tovi_log_init();
    tovi_log_add_handler({write_stdout, nullptr});

    ToviThread* init = tovi_thread_alloc_ex("Init", 4096, init_task, nullptr);
    tovi_thread_set_priority(init, ToviThreadPriorityInit);
    tovi_thread_start(init);
    port_kernel_start();

    int received = 0;
    sigwait(&stop_signals, &received);
    const char bye[] = "\r\norvobar-sim: stopped\r\n";
    write_stdout(reinterpret_cast<const uint8_t*>(bye), sizeof(bye) - 1, nullptr);
    // The firmware never shuts down; the simulator simply ends with it.
    _exit(EXIT_SUCCESS);
}
