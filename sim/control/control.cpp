#include "control.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace sim {
namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, ControlCommand> commands;
};

Registry& registry() {
    static auto* instance = new Registry;
    return *instance;
}

ControlArgs split(const std::string& line) {
    ControlArgs words;
    std::istringstream stream(line);
    for(std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

bool help(const ControlArgs&, std::string& out) {
    std::lock_guard guard(registry().lock);
    for(const auto& [name, command] : registry().commands) {
        std::string call = name + (command.usage.empty() ? "" : " " + command.usage);
        out +=
            call + std::string(call.size() < 28 ? 28 - call.size() : 1, ' ') + command.help + "\n";
    }
    return true;
}

const bool kHelpRegistered = [] {
    control_register({"help", "", "list the controls", help});
    return true;
}();

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while(done < text.size()) {
        ssize_t written = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if(written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

void serve_client(int fd) {
    std::string pending;
    char buffer[512];
    for(;;) {
        ssize_t received = recv(fd, buffer, sizeof(buffer), 0);
        if(received <= 0) break;
        pending.append(buffer, static_cast<size_t>(received));
        for(size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if(!line.empty() && line.back() == '\r') line.pop_back();
            if(!write_all(fd, control_execute(line))) {
                close(fd);
                return;
            }
        }
    }
    close(fd);
}

}  // namespace

void control_register(ControlCommand command) {
    (void)kHelpRegistered;
    std::lock_guard guard(registry().lock);
    std::string name = command.name;
    registry().commands[name] = std::move(command);
}

std::string control_execute(const std::string& line) {
    ControlArgs args = split(line);
    if(args.empty()) return "error: empty command\n";
    ControlHandler handler;
    {
        std::lock_guard guard(registry().lock);
        auto found = registry().commands.find(args[0]);
        if(found == registry().commands.end()) {
            return "error: unknown command " + args[0] + " (try help)\n";
        }
        handler = found->second.run;
    }
    std::string out;
    bool ok = handler(args, out);
    if(ok) return out + "ok\n";
    while(!out.empty() && out.back() == '\n')
        out.pop_back();
    return "error: " + (out.empty() ? std::string("failed") : out) + "\n";
}

std::string control_socket_path(const std::string& data_dir) {
    return data_dir + "/control.sock";
}

bool control_start(const std::string& socket_path, std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if(socket_path.size() >= sizeof(address.sun_path)) {
        error = "the control socket path is too long: " + socket_path;
        return false;
    }
    std::strcpy(address.sun_path, socket_path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if(fd < 0) {
        error = std::string("socket: ") + strerror(errno);
        return false;
    }
    // A socket left by an earlier run (or by the process before a reset).
    unlink(socket_path.c_str());
    if(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
       listen(fd, 8) != 0) {
        error = "cannot listen on " + socket_path + ": " + strerror(errno);
        close(fd);
        return false;
    }
    std::thread([fd] {
        for(;;) {
            int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if(client < 0) {
                if(errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            std::thread(serve_client, client).detach();
        }
    }).detach();
    return true;
}

}  // namespace sim
