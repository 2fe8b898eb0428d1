#include "serial_wire.h"

#include "host_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace host {
namespace {

// A local stream socket holds what its sender's buffer allows, each write
// counted with its overhead. The peer's side is small: a peer that writes
// faster than the port takes is held back after a few kilobytes, as a
// sender on a real line would be. The port's side is larger: at low rates it
// writes a few bytes at a time, and a peer that reads a little late must
// not lose them.
constexpr int kPeerSendBytes = 4096;
constexpr int kPortSendBytes = 32768;

void set_buffers(int fd, int send_bytes) {
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send_bytes, sizeof(send_bytes));
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kPeerSendBytes, sizeof(kPeerSendBytes));
}

bool make_socket_pair(int& ours, int& theirs) {
    int fds[2];
    if(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    set_buffers(fds[0], kPortSendBytes);
    set_buffers(fds[1], kPeerSendBytes);
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    ours = fds[0];
    theirs = fds[1];
    return true;
}

pid_t spawn_on(int line, const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, line, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, line, STDOUT_FILENO);
    pid_t pid = spawn_process(arguments, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool gone(int error) {
    return error != EAGAIN && error != EWOULDBLOCK && error != EINTR;
}

}  // namespace

std::unique_ptr<SerialWire> SerialWire::standard_output() {
    return std::unique_ptr<SerialWire>(new SerialWire(Kind::Stdout, STDOUT_FILENO));
}

std::unique_ptr<SerialWire> SerialWire::socket_pair(int& world_end) {
    int ours;
    if(!make_socket_pair(ours, world_end)) return nullptr;
    return std::unique_ptr<SerialWire>(new SerialWire(Kind::Peer, ours));
}

std::unique_ptr<SerialWire> SerialWire::process(const std::vector<std::string>& argv) {
    if(argv.empty()) return nullptr;
    int ours;
    int theirs;
    if(!make_socket_pair(ours, theirs)) return nullptr;
    pid_t pid = spawn_on(theirs, argv);
    close(theirs);
    if(pid < 0) {
        close(ours);
        return nullptr;
    }
    std::unique_ptr<SerialWire> wire(new SerialWire(Kind::Process, ours));
    wire->pid_ = pid;
    wire->path_ = argv[0];
    return wire;
}

std::unique_ptr<SerialWire> SerialWire::pseudo_terminal() {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if(master < 0) return nullptr;
    char name[128];
    if(grantpt(master) != 0 || unlockpt(master) != 0 ||
       ptsname_r(master, name, sizeof(name)) != 0) {
        close(master);
        return nullptr;
    }
    int terminal = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if(terminal < 0) {
        close(master);
        return nullptr;
    }
    // Raw: the bytes pass as they are, without echo or line editing, until
    // a terminal program sets the modes it wants.
    termios modes;
    if(tcgetattr(terminal, &modes) == 0) {
        cfmakeraw(&modes);
        tcsetattr(terminal, TCSANOW, &modes);
    }
    std::unique_ptr<SerialWire> wire(new SerialWire(Kind::Pty, master));
    wire->terminal_fd_ = terminal;
    wire->path_ = name;
    return wire;
}

SerialWire::~SerialWire() {
    if(kind_ != Kind::Stdout) close(fd_);
    if(terminal_fd_ >= 0) close(terminal_fd_);
    if(pid_ > 0) {
        // The child sees its input end first; one that does not stop on that
        // is ended. It was never reaped, so the id is still its own.
        kill(pid_, SIGTERM);
        while(waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

std::string SerialWire::description() const {
    switch(kind_) {
    case Kind::Stdout:
        return "stdout";
    case Kind::Peer:
        return "peer";
    case Kind::Process:
        return "process " + std::to_string(pid_) + " " + path_;
    case Kind::Pty:
        return "pty " + path_;
    }
    return "";
}

bool SerialWire::alive() const {
    if(kind_ == Kind::Stdout || kind_ == Kind::Pty) return true;
    // A hang-up is reported whatever is asked for.
    pollfd entry{fd_, 0, 0};
    while(poll(&entry, 1, 0) < 0) {
        if(errno != EINTR) return false;
    }
    return (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

bool SerialWire::takes_whole(size_t size) const {
    switch(kind_) {
    case Kind::Stdout:
        return true;  // written blocking
    case Kind::Pty:
        return false;  // a terminal's buffer is small: only a write tells
    case Kind::Peer:
    case Kind::Process:
        break;
    }
    // NOTE: a stream socket counts as writable while at most a quarter of
    // its send buffer is used; a write of up to half of it then goes whole.
    if(size > kPortSendBytes / 2) return false;
    pollfd entry{fd_, POLLOUT, 0};
    return poll(&entry, 1, 0) == 1 && entry.revents == POLLOUT;
}

ssize_t SerialWire::read_some(uint8_t* buffer, size_t size) {
    if(!sends()) return 0;
    ssize_t got = read(fd_, buffer, size);
    if(got > 0) return got;
    if(got == 0) return -1;
    return gone(errno) ? -1 : 0;
}

ssize_t SerialWire::write_some(const uint8_t* data, size_t size) {
    if(kind_ == Kind::Stdout) {
        // Blocking and whole: a crash report must be out before the process
        // ends.
        size_t done = 0;
        while(done < size) {
            ssize_t written = write(fd_, data + done, size - done);
            if(written < 0 && errno == EINTR) continue;
            if(written <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
            done += static_cast<size_t>(written);
        }
        return static_cast<ssize_t>(done);
    }
    ssize_t written = kind_ == Kind::Pty ? write(fd_, data, size)
                                         : send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if(written >= 0) return written;
    return gone(errno) ? -1 : 0;
}

}  // namespace host
