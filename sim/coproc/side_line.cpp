/*
 * Speaks newline-ended text over the side descriptor. on_ready gathers bytes and splits them into
 * lines. An "irq" line goes to the line handler. A "ctl" line goes to the control handler, and its
 * answer returns as an "ans" line. pull_line sends irq lines the other way. End of file, or a
 * failed read or write, sets ended_.
 */
#include "side_line.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace coproc {

SideLine::SideLine(int fd, LineHandler on_line, ControlHandler on_control)
    : fd_(fd), on_line_(std::move(on_line)), on_control_(std::move(on_control)) {}

void SideLine::pull_line(bool low) {
    write_line(low ? "irq 0" : "irq 1");
}

void SideLine::on_ready() {
    char buffer[512];
    ssize_t got = read(fd_, buffer, sizeof(buffer));
    if(got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        ended_ = true;
        return;
    }
    if(got < 0) return;
    pending_.append(buffer, static_cast<size_t>(got));
    // Only whole lines are handled here; a trailing partial line waits in pending_ for the next
    // read.
    for(size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        on_text(line);
    }
}

void SideLine::on_text(const std::string& line) {
    if(line == "irq 0" || line == "irq 1") {
        // "irq 0" means the line is low, so the handler gets true.
        on_line_(line == "irq 0");
        return;
    }
    if(line.rfind("ctl ", 0) != 0) return;
    std::istringstream stream(line.substr(4));
    Words words;
    for(std::string word; stream >> word;)
        words.push_back(word);
    // For "ctl hold ok 500", the words are {"hold", "ok", "500"}, and a reply of "ok" goes back as
    // "ans ok".
    write_line("ans " + on_control_(words));
}

void SideLine::write_line(const std::string& line) {
    // Blocking: short lines that the board's reader always takes.
    std::string text = line + "\n";
    size_t done = 0;
    while(done < text.size()) {
        ssize_t written = send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        // An interrupted send is retried, while an error or a zero-byte send ends the line.
        if(written < 0 && errno == EINTR) continue;
        if(written <= 0) {
            ended_ = true;
            return;
        }
        done += static_cast<size_t>(written);
    }
}

}  // namespace coproc
