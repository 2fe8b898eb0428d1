#pragma once

// Starting helper processes of the simulated world (and of its tests).

#include <spawn.h>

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

}  // namespace host
