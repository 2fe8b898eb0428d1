/*
 * Helpers for the board suites: run another program to completion, and read or write a whole file.
 * run_program starts the program with posix_spawnp and joins its standard output and error in one
 * pipe. It reads until the pipe closes, then waits for the exit. A failure at any step returns the
 * result with no exit status.
 */
#include "board_test.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace test {

ProgramResult run_program(const std::vector<std::string>& arguments) {
    ProgramResult result;
    int pipe_fds[2];
    // A failed pipe returns the empty result, whose exit_status holds nothing.
    if(pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
    // The copy supplies the non-const char pointers that argv needs, and stays alive until the
    // spawn returns.
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for(std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams go to one pipe, so their lines interleave in the order written.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read returns zero when the child, the last writer,
    // ends.
    close(pipe_fds[1]);
    if(spawned != 0) {
        close(pipe_fds[0]);
        return result;
    }
    char buffer[4096];
    for(;;) {
        ssize_t got = read(pipe_fds[0], buffer, sizeof(buffer));
        // A read interrupted by a signal is retried, not taken as the end.
        if(got < 0 && errno == EINTR) continue;
        if(got <= 0) break;
        result.output.append(buffer, static_cast<size_t>(got));
    }
    close(pipe_fds[0]);
    int status = 0;
    while(waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a normal exit sets exit_status; a child killed by a signal leaves it empty.
    if(WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}

bool program_exists(const std::string& name) {
    const char* path = getenv("PATH");
    std::istringstream folders(path ? path : "");
    // Empty PATH entries are skipped rather than taken as the current folder.
    for(std::string folder; std::getline(folders, folder, ':');) {
        if(!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// A file that cannot be opened yields an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Any existing content is replaced; a failed open or write is not reported.
void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace test
