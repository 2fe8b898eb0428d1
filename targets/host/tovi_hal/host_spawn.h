#pragma once

// Starting helper processes of the simulated world (and of its tests).

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace host {

// posix_spawn attributes under which a child starts with nothing blocked and
// SIGINT, SIGTERM and SIGPIPE at their defaults, as a shell would start it:
// the simulator blocks its stop signals in every thread, and a child would
// inherit that and could not be ended.
class ChildSignals {
public:
    ChildSignals();
    ~ChildSignals();
    ChildSignals(const ChildSignals&) = delete;
    ChildSignals& operator=(const ChildSignals&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// Starts `arguments` (the program first, looked up in PATH) with `actions`,
// the caller's environment and the clean signals above. -1 when it cannot.
pid_t spawn_process(const std::vector<std::string>& arguments,
                    const posix_spawn_file_actions_t* actions);

}  // namespace host
