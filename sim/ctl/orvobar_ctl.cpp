// orvobar-ctl: the command-line client of the simulator's control interface.
// It sends one command and prints the answer; the exit status is 0 for "ok",
// 1 for an error answer and 2 when there was no answer (no simulator, a
// simulator that does not answer in time, a bad option).

#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "control.h"
#include "sim_options.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "Usage: orvobar-ctl [--data DIR | --socket PATH] [--timeout SECONDS] [COMMAND [ARGS...]]\n"
    "\n"
    "Acts on a running orvobar-sim through its control socket. Without a\n"
    "command it lists the controls (the same as \"help\").\n"
    "\n"
    "Options:\n"
    "  --data DIR          the simulator's data folder (default: as orvobar-sim)\n"
    "  --socket PATH       the control socket (default: DIR/control.sock)\n"
    "  --timeout SECONDS   give up when the whole answer has not come within\n"
    "                      SECONDS (default: 10)\n"
    "  -h, --help          show this text\n"
    "\n"
    "Exit status: 0 for \"ok\", 1 for an error answer, 2 for no answer.\n";

constexpr double kDefaultTimeoutSeconds = 10;
// A day: beyond that a time-out is a typing error.
constexpr double kMaxTimeoutSeconds = 86400;

int fail(const std::string& message) {
    fprintf(stderr, "orvobar-ctl: %s\n", message.c_str());
    return 2;
}

std::optional<double> parse_seconds(const char* text) {
    char* end = nullptr;
    errno = 0;
    double seconds = std::strtod(text, &end);
    if(end == text || *end || errno != 0 || !std::isfinite(seconds) || seconds <= 0 ||
       seconds > kMaxTimeoutSeconds) {
        return std::nullopt;
    }
    return seconds;
}

// The connection to the simulator, every step bounded by one deadline.
class Connection {
public:
    explicit Connection(Clock::time_point deadline) : deadline_(deadline) {}
    ~Connection() {
        if(fd_ >= 0) close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    enum class Result { Done, TimedOut, Failed };

    // Failed with errno set when nobody listens at `path`.
    Result connect_to(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        strcpy(address.sun_path, path.c_str());
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if(fd_ < 0) return Result::Failed;
        // A local connect waits only while the listener's backlog is full;
        // the send time-out bounds that wait.
        timeval left = as_timeval(remaining());
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &left, sizeof(left));
        if(connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            return errno == EAGAIN || errno == EINPROGRESS ? Result::TimedOut : Result::Failed;
        }
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        return Result::Done;
    }

    // Failed when the simulator stopped reading (it may have said why).
    Result send_all(const std::string& text) {
        for(size_t done = 0; done < text.size();) {
            ssize_t sent = send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if(sent > 0) {
                done += static_cast<size_t>(sent);
            } else if(errno == EAGAIN || errno == EINTR) {
                if(!wait(POLLOUT)) return Result::TimedOut;
            } else {
                return Result::Failed;
            }
        }
        return Result::Done;
    }

    // Appends what comes to `text`; Failed at the end of the connection.
    Result receive(std::string& text) {
        char buffer[512];
        for(;;) {
            ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
            if(got > 0) {
                text.append(buffer, static_cast<size_t>(got));
                return Result::Done;
            }
            if(got == 0 || (errno != EAGAIN && errno != EINTR)) return Result::Failed;
            if(!wait(POLLIN)) return Result::TimedOut;
        }
    }

private:
    std::chrono::milliseconds remaining() const {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
        return std::max(left, std::chrono::milliseconds(0));
    }

    static timeval as_timeval(std::chrono::milliseconds time) {
        // Zero would mean no time-out at all.
        long ms = std::max<long>(static_cast<long>(time.count()), 1);
        return timeval{ms / 1000, (ms % 1000) * 1000};
    }

    // False when the deadline passed first.
    bool wait(short events) {
        pollfd ready{fd_, events, 0};
        for(;;) {
            int count = poll(&ready, 1, static_cast<int>(remaining().count()));
            if(count > 0) return true;
            if(count == 0) return false;
            if(errno != EINTR) return true;  // the next call reports it
        }
    }

    Clock::time_point deadline_;
    int fd_ = -1;
};

// Prints the answer up to its last line; the exit status.
int print_answer(Connection& connection, const std::string& no_answer) {
    std::string pending;
    for(;;) {
        switch(connection.receive(pending)) {
        case Connection::Result::Done:
            break;
        case Connection::Result::TimedOut:
            return fail(no_answer);
        case Connection::Result::Failed:
            return fail("the simulator closed the connection");
        }
        for(size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string answer = pending.substr(0, end);
            pending.erase(0, end + 1);
            if(answer == "ok") return 0;
            if(answer.rfind("error: ", 0) == 0) {
                fprintf(stderr, "%s\n", answer.c_str());
                return 1;
            }
            printf("%s\n", answer.c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    static const option kLongOptions[] = {
        {"data", required_argument, nullptr, 'd'},
        {"socket", required_argument, nullptr, 's'},
        {"timeout", required_argument, nullptr, 't'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    std::string data_dir = sim::default_data_dir();
    std::string socket_path;
    double timeout_seconds = kDefaultTimeoutSeconds;
    int option;
    // "+": options end at the command, whose own arguments may start with "-".
    while((option = getopt_long(argc, argv, "+h", kLongOptions, nullptr)) != -1) {
        switch(option) {
        case 'd':
            data_dir = optarg;
            break;
        case 's':
            socket_path = optarg;
            break;
        case 't':
            if(std::optional<double> seconds = parse_seconds(optarg)) {
                timeout_seconds = *seconds;
                break;
            }
            fprintf(stderr, "orvobar-ctl: --timeout takes seconds above 0, at most %g: %s\n\n",
                    kMaxTimeoutSeconds, optarg);
            fputs(kUsage, stderr);
            return 2;
        case 'h':
            fputs(kUsage, stdout);
            return 0;
        default:
            fputs(kUsage, stderr);
            return 2;
        }
    }
    if(socket_path.empty()) socket_path = sim::control_socket_path(data_dir);

    std::string line;
    for(int i = optind; i < argc; i++)
        line += (line.empty() ? "" : " ") + std::string(argv[i]);
    if(line.empty()) line = "help";
    if(line.find('\n') != std::string::npos) return fail("a command is one line");
    if(socket_path.size() >= sizeof(sockaddr_un::sun_path)) return fail("socket path too long");

    char limit[32];
    snprintf(limit, sizeof(limit), "%g", timeout_seconds);
    const std::string no_answer =
        "no answer from the simulator at " + socket_path + " within " + limit + " s";
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(timeout_seconds));
    Connection connection(deadline);
    switch(connection.connect_to(socket_path)) {
    case Connection::Result::Done:
        break;
    case Connection::Result::TimedOut:
        return fail(no_answer);
    case Connection::Result::Failed:
        return fail("no simulator at " + socket_path + ": " + strerror(errno));
    }
    // A simulator that stopped reading may still have said why: its answer
    // is read either way.
    if(connection.send_all(line + "\n") == Connection::Result::TimedOut) return fail(no_answer);
    return print_answer(connection, no_answer);
}
