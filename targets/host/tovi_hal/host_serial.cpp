/*
 * Connects the far ends of the simulated serial ports. The free functions check the port id and
 * hand a new wire (a child process or a pseudo-terminal) to the port's attachment stack.
 * SerialPeer attaches its own socket-pair wire for its lifetime. Its receiver thread polls two
 * descriptors: an eventfd used only to wake it, and its end of the socket. What arrives there is
 * appended to received_ under lock_ and signalled on changed_, which the receive calls wait on.
 * hold() and the destructor change state under lock_, then write the eventfd so the thread reads
 * that state again.
 */
#include "host_serial.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "serial_port.h"

namespace host {
namespace {

using PeerClock = std::chrono::steady_clock;

bool valid(ToviHalSerialId id) {
    return static_cast<uint32_t>(id) < ToviHalSerialIdMax;
}

// Rounds up, so a deadline 0.3 ms away gives poll 1 ms instead of 0; a deadline already passed
// gives 0, a poll that does not wait.
int remaining_ms(PeerClock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - PeerClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on `fd` until the deadline; false when it passed.
bool wait_for(int fd, short events, PeerClock::time_point deadline) {
    for(;;) {
        pollfd entry{fd, events, 0};
        // Each retry after EINTR recomputes the time left, so interruptions never stretch the wait
        // past the deadline.
        int ready = poll(&entry, 1, remaining_ms(deadline));
        if(ready > 0) return true;
        if(ready == 0 || errno != EINTR) return false;
    }
}

}  // namespace

pid_t serial_attach_process(ToviHalSerialId id, const std::vector<std::string>& argv) {
    if(!valid(id)) return -1;
    std::unique_ptr<SerialWire> wire = SerialWire::process(argv);
    if(!wire) return -1;
    pid_t pid = wire->pid();
    serial_port(id).attach(std::move(wire));
    return pid;
}

std::string serial_attach_pty(ToviHalSerialId id) {
    if(!valid(id)) return "";
    std::unique_ptr<SerialWire> wire = SerialWire::pseudo_terminal();
    if(!wire) return "";
    std::string path = wire->path();
    serial_port(id).attach(std::move(wire));
    return path;
}

void serial_set_paced(ToviHalSerialId id, bool paced) {
    if(valid(id)) serial_port(id).set_paced(paced);
}

void serial_detach(ToviHalSerialId id) {
    if(valid(id)) serial_port(id).detach(0);
}

SerialPortStatus serial_status(ToviHalSerialId id) {
    // An out-of-range id reports an uninitialized, free port with no attachment and touches no
    // port.
    if(!valid(id)) return SerialPortStatus{false, 0, SerialOwner::Free, "none"};
    SerialPort::Status port = serial_port(id).status();
    return SerialPortStatus{port.initialized, port.baud, serial_owner(id), port.attachment};
}

SerialPeer::SerialPeer(ToviHalSerialId id) : id_(id) {
    if(!valid(id)) return;
    // When the pair or the attach fails, the peer stays inert: no thread, token 0, and the
    // destructor only closes what exists.
    std::unique_ptr<SerialWire> wire = SerialWire::socket_pair(fd_);
    if(!wire) return;
    token_ = serial_port(id).attach(std::move(wire));
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    receiver_ = std::thread([this] { take_bytes(); });
}

SerialPeer::~SerialPeer() {
    if(receiver_.joinable()) {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        // Without this wake the receiver, blocked in a poll with no timeout, would never see
        // stopping_.
        uint64_t one = 1;
        (void)!write(wake_fd_, &one, sizeof(one));
        // Joined before the detach and the closes, so the thread never polls a descriptor that is
        // already closed.
        receiver_.join();
    }
    if(token_ != 0) serial_port(id_).detach(token_);
    if(fd_ >= 0) close(fd_);
    if(wake_fd_ >= 0) close(wake_fd_);
}

// The peer's receiver: takes every byte as it comes, except while held.
void SerialPeer::take_bytes() {
    for(;;) {
        bool held;
        {
            std::lock_guard guard(lock_);
            if(stopping_) return;
            held = held_;
        }
        // While held, the socket is polled for no events, so unread bytes stay in the socket and
        // back up toward the port.
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {fd_, static_cast<short>(held ? 0 : POLLIN), 0}};
        if(poll(fds, 2, -1) < 0 && errno != EINTR) return;
        // Reading the eventfd resets its counter; otherwise it stays readable and poll returns at
        // once on every pass.
        if(fds[0].revents) {
            uint64_t count;
            (void)!read(wake_fd_, &count, sizeof(count));
        }
        if(!fds[1].revents) continue;
        char buffer[4096];
        ssize_t got = recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT);
        // A zero-byte receive means the far end closed; marking the peer held stops asking for
        // input, so the loop waits for the next wake.
        if(got == 0) {
            // The port's end is gone; only a stop ends this.
            std::lock_guard guard(lock_);
            held_ = true;
            continue;
        }
        if(got < 0) continue;
        std::lock_guard guard(lock_);
        received_.append(buffer, static_cast<size_t>(got));
        changed_.notify_all();
    }
}

void SerialPeer::hold(bool held) {
    {
        std::lock_guard guard(lock_);
        held_ = held;
    }
    uint64_t one = 1;
    (void)!write(wake_fd_, &one, sizeof(one));
}

size_t SerialPeer::send(std::string_view bytes, Milliseconds timeout) {
    PeerClock::time_point deadline = PeerClock::now() + timeout;
    size_t sent = 0;
    while(fd_ >= 0 && sent < bytes.size()) {
        ssize_t written =
            ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if(written > 0) {
            sent += static_cast<size_t>(written);
            continue;
        }
        // MSG_NOSIGNAL turns a closed far end into an EPIPE error that ends the loop instead of a
        // SIGPIPE; a full socket waits for room until the deadline.
        if(written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
        if(!wait_for(fd_, POLLOUT, deadline)) break;
    }
    return sent;
}

std::string SerialPeer::receive(size_t size, Milliseconds timeout) {
    std::unique_lock guard(lock_);
    // On timeout the caller gets whatever is there, possibly fewer than size bytes; either way the
    // whole buffer is taken, which may hold more than size.
    changed_.wait_for(guard, timeout, [&] { return received_.size() >= size; });
    return std::exchange(received_, std::string());
}

std::string SerialPeer::receive_until(std::string_view text, Milliseconds timeout) {
    std::unique_lock guard(lock_);
    // The result includes anything received after the match, and the buffer is emptied, so a later
    // search starts on fresh bytes.
    changed_.wait_for(guard, timeout, [&] { return received_.find(text) != std::string::npos; });
    return std::exchange(received_, std::string());
}

std::string SerialPeer::receive_available() {
    std::lock_guard guard(lock_);
    return std::exchange(received_, std::string());
}

}  // namespace host
