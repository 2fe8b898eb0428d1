#pragma once

// The side line to the simulated board (see targets/host/tovi_hal/
// host_coproc.h): the shared interrupt line in both directions and the
// controls of the simulated world, one text line each.

#include <functional>
#include <string>
#include <vector>

namespace coproc {

class SideLine {
public:
    using Words = std::vector<std::string>;
    // The main processor's drive of the interrupt line changed.
    using LineHandler = std::function<void(bool low)>;
    // A control: returns the answer line ("ok ..." or "error: ...").
    using ControlHandler = std::function<std::string(const Words& words)>;

    SideLine(int fd, LineHandler on_line, ControlHandler on_control);

    // Pulls the shared line low or lets it go.
    void pull_line(bool low);

    void on_ready();
    bool ended() const { return ended_; }
    int fd() const { return fd_; }

private:
    void on_text(const std::string& line);
    void write_line(const std::string& line);

    int fd_;
    LineHandler on_line_;
    ControlHandler on_control_;
    std::string pending_;
    bool ended_ = false;
};

}  // namespace coproc
