/*
 * Builds posix_spawn attributes that give a child an empty signal mask, with SIGINT, SIGTERM and
 * SIGPIPE back at their default actions. spawn_process uses them to start a program, which it
 * looks up in PATH and runs with the caller's environment. It returns the child's pid, or -1 when
 * the argument list is empty or the spawn fails.
 */
#include "host_spawn.h"

#include <signal.h>

#include <initializer_list>

extern char** environ;

namespace host {

ChildSignals::ChildSignals() {
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for(int signal : {SIGINT, SIGTERM, SIGPIPE})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

ChildSignals::~ChildSignals() {
    posix_spawnattr_destroy(&attributes_);
}

pid_t spawn_process(const std::vector<std::string>& arguments,
                    const posix_spawn_file_actions_t* actions) {
    if(arguments.empty()) return -1;
    // A local copy, because posix_spawnp takes non-const char* while the arguments are const; the
    // copies outlive the call.
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for(std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    ChildSignals signals;
    pid_t pid = -1;
    if(posix_spawnp(&pid, argv[0], actions, signals.get(), argv.data(), environ) != 0) return -1;
    return pid;
}

}  // namespace host
