// orvobar-ctl: the command-line client of the simulator's control interface.
// It sends one command and prints the answer; the exit status is 0 for "ok"
// and 1 for an error.

#include <getopt.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control.h"
#include "sim_options.h"

namespace {

constexpr const char* kUsage =
    "Usage: orvobar-ctl [--data DIR | --socket PATH] [COMMAND [ARGS...]]\n"
    "\n"
    "Acts on a running orvobar-sim through its control socket. Without a\n"
    "command it lists the controls (the same as \"help\").\n"
    "\n"
    "Options:\n"
    "  --data DIR          the simulator's data folder (default: as orvobar-sim)\n"
    "  --socket PATH       the control socket (default: DIR/control.sock)\n"
    "  -h, --help          show this text\n";

int fail(const std::string& message) {
    fprintf(stderr, "orvobar-ctl: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    static const option kLongOptions[] = {
        {"data", required_argument, nullptr, 'd'},
        {"socket", required_argument, nullptr, 's'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    std::string data_dir = sim::default_data_dir();
    std::string socket_path;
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

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if(socket_path.size() >= sizeof(address.sun_path)) return fail("socket path too long");
    strcpy(address.sun_path, socket_path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if(fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        return fail("no simulator at " + socket_path + ": " + strerror(errno));
    }
    line += "\n";
    if(send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        return fail("cannot send the command");
    }

    // Print the answer up to its last line.
    std::string pending;
    char buffer[512];
    for(;;) {
        ssize_t received = recv(fd, buffer, sizeof(buffer), 0);
        if(received <= 0) return fail("the simulator closed the connection");
        pending.append(buffer, static_cast<size_t>(received));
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
