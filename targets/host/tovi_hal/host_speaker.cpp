/*
 * Feeds the audio frames to an outside player process through a Unix socket. speaker_enable and
 * speaker_disable set a global flag that lets speaker_write through. The single Speaker starts the
 * player lazily on its first write: player_command picks aplay, else play, from PATH, and
 * spawn_process runs it with the socket as its standard input. Sends never block, so frames the
 * player cannot take are dropped. stop closes the socket and waits for the player, and the next
 * write starts a new one.
 */
#include "host_speaker.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "host_spawn.h"
#include "tovi_hal_sai.h"

namespace host {
namespace {

std::atomic<bool> enabled{false};

bool in_path(const std::string& name) {
    const char* path = getenv("PATH");
    if(!path) return false;
    std::string folders = path;
    size_t start = 0;
    // The `<=` lets an empty last field, as from a PATH ending in ':', be tried too; an empty
    // folder gives just `name`, relative to the current directory.
    while(start <= folders.size()) {
        size_t end = folders.find(':', start);
        if(end == std::string::npos) end = folders.size();
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / name;
        if(access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::vector<std::string> player_command() {
    const std::string rate = std::to_string(TOVI_HAL_SAI_SAMPLE_RATE);
    if(in_path("aplay")) return {"aplay", "-q", "-t", "raw", "-f", "S16_LE", "-c", "2", "-r", rate};
    if(in_path("play")) {
        return {"play", "-q", "-t", "raw", "-r", rate, "-e", "signed", "-b", "16", "-c", "2", "-"};
    }
    return {};
}

// The player process on the far end of a socket (a socket, not a pipe: a
// player that died must not end the simulator with SIGPIPE).
class Speaker {
public:
    void write(const int16_t* frames, size_t count) {
        std::lock_guard guard(lock_);
        if(!started_) start();
        if(fd_ < 0) return;
        const auto* bytes = reinterpret_cast<const char*>(frames);
        // Two int16 samples per frame: 100 frames are 400 bytes.
        size_t size = count * 2 * sizeof(int16_t);
        while(size > 0) {
            ssize_t sent = send(fd_, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if(sent < 0 && errno == EINTR) continue;
            if(sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // dropped
            // A zero or any other error means the player is gone. started_ stays true, so no new
            // player starts until stop.
            if(sent <= 0) {
                close_player();
                return;
            }
            bytes += sent;
            size -= static_cast<size_t>(sent);
        }
    }

    void stop() {
        std::lock_guard guard(lock_);
        if(fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if(pid_ > 0) (void)waitpid(pid_, nullptr, 0);
        pid_ = -1;
        started_ = false;
    }

private:
    void start() {
        // Set first, so that a player that cannot be found or started is not tried again on every
        // write.
        started_ = true;
        const std::vector<std::string> command = player_command();
        if(command.empty()) return;
        int ends[2];
        // CLOEXEC keeps the simulator's end out of the child; the dup2 onto stdin still passes the
        // child's end, since the copy does not carry the flag.
        if(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_ = spawn_process(command, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if(pid_ < 0) {
            ::close(ends[0]);
            return;
        }
        shutdown(ends[0], SHUT_RD);
        fd_ = ends[0];
    }

    // The player is gone: reaped if it has ended, else at the stop.
    void close_player() {
        ::close(fd_);
        fd_ = -1;
        // WNOHANG reaps only a player that has already exited; otherwise pid_ stays set for stop
        // to wait on.
        if(pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    }

    std::mutex lock_;
    bool started_ = false;
    int fd_ = -1;
    pid_t pid_ = -1;
};

Speaker& speaker() {
    // Never destroyed: the interface's player may still run at exit.
    static auto* instance = new Speaker;
    return *instance;
}

}  // namespace

void speaker_enable() {
    enabled = true;
}

void speaker_disable() {
    enabled = false;
    speaker().stop();
}

void speaker_write(const int16_t* frames, size_t count) {
    if(enabled) speaker().write(frames, count);
}

}  // namespace host
