#include "control.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace sim {
namespace {

using namespace std::chrono_literals;

// Connections that wait to be accepted.
constexpr int kBacklog = 8;
// How long accepting rests when the process is out of descriptors: long
// enough not to spin, short enough that a waiting client hardly notices.
constexpr auto kAcceptBackOff = 100ms;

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
        if(written < 0 && errno == EINTR) continue;
        if(written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

const std::string kLineTooLong =
    "error: command line longer than " + std::to_string(kControlLineMax) + " bytes\n";
const std::string kTooManyClients = "error: too many control connections (" +
                                    std::to_string(kControlClientsMax) +
                                    " served at once), try again later\n";

// Cuts one connection's bytes into command lines. A line that grows past the
// limit is reported once, as soon as it does, and the rest of it is dropped:
// the buffer never holds more than the limit and one byte.
class LineReader {
public:
    // Calls `on_line(line)` for each complete line and `on_too_long()` for
    // each line past the limit; stops with false as soon as one does.
    template <typename OnLine, typename OnTooLong>
    bool feed(std::string_view data, OnLine on_line, OnTooLong on_too_long) {
        while(!data.empty()) {
            size_t newline = data.find('\n');
            if(!dropping_) {
                std::string_view part = data.substr(0, newline);
                pending_.append(part.substr(0, kControlLineMax + 1 - pending_.size()));
                if(pending_.size() > kControlLineMax) {
                    pending_.clear();
                    dropping_ = true;
                    if(!on_too_long()) return false;
                }
            }
            if(newline == std::string_view::npos) return true;
            data.remove_prefix(newline + 1);
            if(dropping_) {
                dropping_ = false;
                continue;
            }
            std::string line = std::exchange(pending_, {});
            if(!line.empty() && line.back() == '\r') line.pop_back();
            if(!on_line(line)) return false;
        }
        return true;
    }

private:
    std::string pending_;
    bool dropping_ = false;  // in the rest of a line past the limit
};

}  // namespace

// The listening socket, the accepting thread and the connections served.
class ControlServer::State {
public:
    State(int listener, int wake, std::chrono::milliseconds idle)
        : listener_(listener), wake_(wake), idle_(idle) {}
    ~State() {
        close(listener_);
        close(wake_);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void start() {
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    void stop() {
        uint64_t one = 1;
        (void)!write(wake_, &one, sizeof(one));
        acceptor_.join();
        std::unique_lock guard(lock_);
        // Ends their reads and writes; each thread then leaves the set.
        for(int client : clients_)
            shutdown(client, SHUT_RDWR);
        left_.wait(guard, [this] { return clients_.empty(); });
    }

private:
    // Until stop() wakes it.
    void accept_loop() {
        for(;;) {
            pollfd ready[] = {{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
            if(poll(ready, 2, -1) < 0 && errno != EINTR) return;
            if(ready[1].revents) return;
            if(!ready[0].revents) continue;
            int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if(client >= 0) {
                admit(client);
                continue;
            }
            switch(errno) {
            case EINTR:
            case EAGAIN:
            case ECONNABORTED:
            case EPROTO:
                break;
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                // The client stays in the backlog; the listener stays
                // readable, so without a rest this would spin.
                if(rest()) return;
                break;
            default:
                fprintf(stderr, "orvobar-sim: the control socket stopped accepting: %s\n",
                        strerror(errno));
                return;
            }
        }
    }

    // True when stop() came during the rest.
    bool rest() {
        pollfd wake = {wake_, POLLIN, 0};
        return poll(&wake, 1, static_cast<int>(kAcceptBackOff.count())) > 0;
    }

    void admit(int client) {
        std::lock_guard guard(lock_);
        if(clients_.size() < kControlClientsMax) {
            clients_.insert(client);
            try {
                std::thread([this, client] { serve(client); }).detach();
                return;
            } catch(const std::system_error&) {
                clients_.erase(client);
            }
        }
        // A fresh connection's buffer takes this short line at once.
        (void)send(client, kTooManyClients.data(), kTooManyClients.size(),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        close(client);
    }

    void serve(int client) {
        // Waits for the client in either direction end with EAGAIN: the
        // connection is dropped.
        timeval idle{};
        idle.tv_sec = static_cast<time_t>(idle_.count() / 1000);
        idle.tv_usec = static_cast<suseconds_t>(idle_.count() % 1000 * 1000);
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof(idle));
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof(idle));
        LineReader reader;
        char buffer[512];
        for(bool open = true; open;) {
            ssize_t received = recv(client, buffer, sizeof(buffer), 0);
            if(received < 0 && errno == EINTR) continue;
            if(received <= 0) break;
            open = reader.feed(
                std::string_view(buffer, static_cast<size_t>(received)),
                [client](const std::string& line) {
                    return write_all(client, control_execute(line));
                },
                [client] { return write_all(client, kLineTooLong); });
        }
        {
            std::lock_guard guard(lock_);
            clients_.erase(client);
            left_.notify_all();
        }
        // Out of the set first, so that stop() never shuts down a number
        // that has been handed out again. The server may be gone by now.
        close(client);
    }

    const int listener_;
    const int wake_;  // an event counter: readable once stop() has come
    const std::chrono::milliseconds idle_;
    std::thread acceptor_;
    std::mutex lock_;
    std::condition_variable left_;
    std::set<int> clients_;  // the connections being served
};

ControlServer::ControlServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

ControlServer::~ControlServer() {
    state_->stop();
}

std::unique_ptr<ControlServer> ControlServer::start(const std::string& socket_path,
                                                    std::string& error,
                                                    std::chrono::milliseconds idle) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if(socket_path.size() >= sizeof(address.sun_path)) {
        error = "the control socket path is too long: " + socket_path;
        return nullptr;
    }
    std::strcpy(address.sun_path, socket_path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if(fd < 0) {
        error = std::string("socket: ") + strerror(errno);
        return nullptr;
    }
    // A socket left by an earlier run (or by the process before a reset).
    unlink(socket_path.c_str());
    if(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
       listen(fd, kBacklog) != 0) {
        error = "cannot listen on " + socket_path + ": " + strerror(errno);
        close(fd);
        return nullptr;
    }
    int wake = eventfd(0, EFD_CLOEXEC);
    if(wake < 0) {
        error = std::string("eventfd: ") + strerror(errno);
        close(fd);
        return nullptr;
    }
    auto state = std::make_unique<State>(fd, wake, idle);
    state->start();
    return std::unique_ptr<ControlServer>(new ControlServer(std::move(state)));
}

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
    // Never stopped: a command may end the process from its connection's
    // thread (a reset, a crash), and stopping waits for those threads.
    static ControlServer* running = nullptr;
    if(running) {
        error = "the control socket is already served";
        return false;
    }
    running = ControlServer::start(socket_path, error).release();
    return running != nullptr;
}

}  // namespace sim
