/*
 * Tests the simulator's text control commands for serial ports: "serial" lists every port,
 * "serial-pty" lends a port to a pseudo-terminal and "serial-detach" removes the attachment on
 * top. The in-process tests call sim::control_execute directly, after SetUpTestSuite has started
 * the serial control and registered the commands. The SerialSimulator tests start a whole
 * simulator process and drive it with run_ctl against its data directory. Terminal opens the path
 * that serial-pty prints on the first line of its answer and plays the program at the far end.
 * Attachments stack: detaching a terminal brings back the peer or running process it covered, and
 * detaching that leaves "none".
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "control.h"
#include "controls.h"
#include "host_serial.h"
#include "serial_test_support.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "test_runtime.h"

namespace {

using test::kPatience;
using namespace std::chrono_literals;

// A terminal program's end of a pseudo-terminal.
class Terminal {
public:
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal. A
    // failed open leaves fd_ at -1, which is_open reports and the destructor skips.
    explicit Terminal(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {}
    ~Terminal() {
        if(fd_ >= 0) close(fd_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool is_open() const { return fd_ >= 0; }
    void type(const std::string& text) {
        // The whole text must go out in one write call; a short write fails the test rather than
        // being retried.
        EXPECT_EQ(write(fd_, text.data(), text.size()), ssize_t(text.size()));
    }
    // Reads until text appears anywhere in what has arrived or kPatience runs out, and returns
    // every byte seen. Callers compare the result with EXPECT_EQ, so stray bytes before or after
    // the text also fail.
    std::string read_until(const std::string& text) {
        std::string seen;
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while(seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd entry{fd_, POLLIN, 0};
            // Polls in 100 ms slices so the deadline is checked again even when nothing arrives; a
            // poll timeout or error just loops.
            if(poll(&entry, 1, 100) <= 0) continue;
            char buffer[256];
            ssize_t got = read(fd_, buffer, sizeof(buffer));
            // End of file or a read error ends the wait early with whatever was gathered.
            if(got <= 0) break;
            seen.append(buffer, static_cast<size_t>(got));
        }
        return seen;
    }

private:
    int fd_;
};

// The path printed by serial-pty: the answer's first line.
std::string first_line(const std::string& answer) {
    // With no newline, find returns npos and substr yields the whole answer.
    return answer.substr(0, answer.find('\n'));
}

class SerialControls : public test::SerialTest {
protected:
    static void SetUpTestSuite() {
        test::SerialTest::SetUpTestSuite();
        // Registration comes after the base has started the serial control, once per suite.
        sim::register_serial_controls();
    }
};

std::string port_listing() {
    // Called fresh each time, so it shows the state after the latest command.
    return sim::control_execute("serial");
}

}  // namespace

TEST_F(SerialControls, SerialListsEachPortsRateOwnerAndAttachment) {
    test::LentPort port(ToviHalSerialIdUsart3);
    host::SerialPeer peer(ToviHalSerialIdUsart3);
    tovi_hal_serial_init(port.handle(), 57600);
    // Each listing row holds the index, the port name, the rate ("off" before init), the owner
    // (lent or free) and the attachment.
    std::string answer = sim::control_execute("serial");
    EXPECT_NE(answer.find("2    usart3 57600    lent  peer\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("3    uart4  off      free  none\n"), std::string::npos) << answer;
    // The listing must end with the status line "ok\n".
    EXPECT_EQ(answer.substr(answer.size() - 3), "ok\n") << answer;
}

TEST_F(SerialControls, APseudoTerminalCarriesBothDirections) {
    test::LentPort port(ToviHalSerialIdUsart3);
    std::string answer = sim::control_execute("serial-pty usart3");
    ASSERT_EQ(answer.substr(answer.size() - 3), "ok\n") << answer;
    Terminal terminal(first_line(answer));
    ASSERT_TRUE(terminal.is_open()) << answer;
    // The listing names the pseudo-terminal's own path after "pty".
    EXPECT_NE(sim::control_execute("serial").find("lent  pty " + first_line(answer)),
              std::string::npos);

    // The port is initialised only after the terminal is open; the terminal stays attached across
    // init.
    tovi_hal_serial_init(port.handle(), 115200);
    test::Reception reception(port.handle());
    reception.start_interrupt();
    const std::string out = "to the terminal\r\n";
    tovi_hal_serial_tx(port.handle(), reinterpret_cast<const uint8_t*>(out.data()), out.size(),
                       1000);
    EXPECT_EQ(terminal.read_until(out), out);
    terminal.type("typed\r");
    // "typed\r" is six bytes, taken in through interrupt reception.
    EXPECT_TRUE(reception.wait_for_size(6)) << reception.bytes();
    EXPECT_EQ(reception.bytes(), "typed\r");

    // Index 2 addresses usart3. Nothing lies under the terminal here, so the listing then shows
    // "none" while keeping the 115200 rate.
    EXPECT_EQ(sim::control_execute("serial-detach 2"), "ok\n");
    EXPECT_NE(sim::control_execute("serial").find("usart3 115200   lent  none"), std::string::npos);
}

// serial-detach after serial-pty gave the port the board's own wire, and
// the line the terminal had covered (the coprocessor program's) was lost.
TEST_F(SerialControls, DetachingATerminalGivesTheLineBackToWhatItCovered) {
    test::LentPort port(ToviHalSerialIdUsart3);
    host::SerialPeer peer(ToviHalSerialIdUsart3);
    tovi_hal_serial_init(port.handle(), 115200);
    test::Reception reception(port.handle());
    reception.start_interrupt();

    // The port is addressed by index this time, not by name.
    std::string answer = sim::control_execute("serial-pty 2");
    ASSERT_EQ(answer.substr(answer.size() - 3), "ok\n") << answer;
    EXPECT_NE(port_listing().find("usart3 115200   lent  pty "), std::string::npos);
    EXPECT_EQ(sim::control_execute("serial-detach 2"), "ok\n");
    // The peer that was attached before the terminal is listed again after the detach.
    EXPECT_NE(port_listing().find("usart3 115200   lent  peer\n"), std::string::npos)
        << port_listing();

    const std::string out = "to the peer again";
    EXPECT_EQ(tovi_hal_serial_tx(port.handle(), reinterpret_cast<const uint8_t*>(out.data()),
                                 out.size(), 1000),
              out.size());
    // Traffic has to reach the peer in both directions, not just show up in the listing.
    EXPECT_EQ(peer.receive(out.size(), kPatience), out);
    EXPECT_EQ(peer.send("and back", kPatience), 8U);
    EXPECT_TRUE(reception.wait_for_size(8)) << reception.bytes();
    EXPECT_EQ(reception.bytes(), "and back");
}

TEST_F(SerialControls, OnlyACoveredProcessThatStillRunsGetsTheLineBack) {
    const struct {
        const char* program;
        bool runs;
    } cases[] = {{"cat", true}, {"true", false}};
    for(const auto& c : cases) {
        SCOPED_TRACE(c.program);
        pid_t pid = host::serial_attach_process(ToviHalSerialIdUart4, {c.program});
        ASSERT_GT(pid, 0);
        if(!c.runs) {
            // The process must have ended before the terminal covers it, so the detach sees a
            // process that no longer runs.
            ASSERT_TRUE(test::wait_until_ended(pid));
        }
        std::string answer = sim::control_execute("serial-pty uart4");
        ASSERT_EQ(answer.substr(answer.size() - 3), "ok\n") << answer;

        EXPECT_EQ(sim::control_execute("serial-detach uart4"), "ok\n");
        // A process that still runs is listed as "process <pid> <program>"; an ended one is
        // dropped and leaves "none".
        std::string expected = c.runs ? "process " + std::to_string(pid) + " cat\n" : "none\n";
        EXPECT_NE(port_listing().find("uart4  off      free  " + expected), std::string::npos)
            << port_listing();
        // Under it, the board's own wire.
        if(c.runs) {
            // A second detach removes the process itself.
            EXPECT_EQ(sim::control_execute("serial-detach uart4"), "ok\n");
        }
        // Both cases must end with a bare port so that the next case starts from "none".
        EXPECT_NE(port_listing().find("uart4  off      free  none\n"), std::string::npos);
    }
}

TEST_F(SerialControls, APeerThatLeavesFromUnderATerminalLeavesTheTerminalAlone) {
    // Held in a unique_ptr so that it can be destroyed while the terminal still sits above it.
    auto peer = std::make_unique<host::SerialPeer>(ToviHalSerialIdUart5);
    std::string answer = sim::control_execute("serial-pty uart5");
    ASSERT_EQ(answer.substr(answer.size() - 3), "ok\n") << answer;
    const std::string terminal = "uart5  off      free  pty " + first_line(answer) + "\n";

    // The peer leaves from underneath; the terminal row must be unchanged.
    peer.reset();
    EXPECT_NE(port_listing().find(terminal), std::string::npos) << port_listing();
    // A single detach removes the terminal and leaves "none", because the peer that was under it
    // is gone.
    EXPECT_EQ(sim::control_execute("serial-detach uart5"), "ok\n");
    EXPECT_NE(port_listing().find("uart5  off      free  none\n"), std::string::npos)
        << port_listing();
}

TEST_F(SerialControls, APortOutsideTheTableIsRefused) {
    for(const char* line :
        {"serial-pty", "serial-pty 6", "serial-pty usart9", "serial-detach -1"}) {
        std::string answer = sim::control_execute(line);
        EXPECT_EQ(answer.rfind("error: ", 0), 0U) << line << ": " << answer;
    }
    // "serial" takes no argument.
    EXPECT_EQ(sim::control_execute("serial 1").rfind("error: ", 0), 0U);
}

TEST(SerialSimulator, ShowsTheLogPortAndLendsATerminalThroughOrvobarCtl) {
    test::TempDir data;
    // The same data directory is passed to the simulator and to every run_ctl call.
    test::SimProcess sim({"--data", data.path().string(), "--time-scale", "10"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", 30s)) << sim.output();

    test::CtlResult listed = test::run_ctl(data.path().string(), "serial");
    EXPECT_EQ(listed.status, 0) << listed.output;
    // In the full simulator usart6, index 5, belongs to the log at 230400 and is attached to
    // stdout.
    EXPECT_NE(listed.output.find("5    usart6 230400   log   stdout\n"), std::string::npos)
        << listed.output;

    test::CtlResult pty = test::run_ctl(data.path().string(), "serial-pty 5");
    ASSERT_EQ(pty.status, 0) << pty.output;
    Terminal terminal(first_line(pty.output));
    EXPECT_TRUE(terminal.is_open()) << pty.output;
    listed = test::run_ctl(data.path().string(), "serial");
    // The owner column stays "log" while the attachment becomes the terminal.
    EXPECT_NE(listed.output.find("log   pty " + first_line(pty.output)), std::string::npos)
        << listed.output;

    test::CtlResult refused = test::run_ctl(data.path().string(), "serial-pty 7");
    // A refused command makes the control program exit with status 1.
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_EQ(refused.output.rfind("error: serial-pty takes one port", 0), 0U) << refused.output;
}

// serial-pty 0 then serial-detach 0 left the intercom without the
// coprocessor program's line: its reports no longer reached the firmware.
TEST(SerialSimulator, TheCoprocessorHasItsLinkBackWhenATerminalIsDetachedFromIt) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir, "--log-level", "debug"});
    ASSERT_TRUE(sim.wait_for_output("Startup complete", 30s)) << sim.output();
    auto deadline = std::chrono::steady_clock::now() + 30s;
    // Polls every 20 ms, for up to 30 s, until the coprocessor reports "running syncs 1", so the
    // link is working before the terminal covers it.
    while(test::run_ctl(dir, "coproc").output.find("running syncs 1") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << test::run_ctl(dir, "coproc").output;
        std::this_thread::sleep_for(20ms);
    }
    // usart1, index 0, runs at 11250000 and is lent. The padding spaces make the column alignment
    // part of the match.
    const std::string link_line = "0    usart1 11250000 lent  ";
    EXPECT_NE(test::run_ctl(dir, "serial").output.find(link_line + "peer\n"), std::string::npos);

    test::CtlResult pty = test::run_ctl(dir, "serial-pty 0");
    ASSERT_EQ(pty.status, 0) << pty.output;
    EXPECT_NE(test::run_ctl(dir, "serial").output.find(link_line + "pty " + first_line(pty.output)),
              std::string::npos);
    test::CtlResult detached = test::run_ctl(dir, "serial-detach 0");
    EXPECT_EQ(detached.status, 0) << detached.output;
    test::CtlResult listed = test::run_ctl(dir, "serial");
    EXPECT_NE(listed.output.find(link_line + "peer\n"), std::string::npos) << listed.output;

    // A click whose release event shows up in the firmware's log proves that reports cross the
    // link again after the detach.
    EXPECT_EQ(test::run_ctl(dir, "click ok").status, 0);
    EXPECT_TRUE(sim.wait_for_output("key: InputKeyOk type: InputTypeRelease sequence: 1", 30s))
        << sim.output();
    EXPECT_NE(test::run_ctl(dir, "coproc").output.find("running syncs 1 "), std::string::npos);
}
