#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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
    explicit Terminal(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {}
    ~Terminal() {
        if(fd_ >= 0) close(fd_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool is_open() const { return fd_ >= 0; }
    void type(const std::string& text) {
        EXPECT_EQ(write(fd_, text.data(), text.size()), ssize_t(text.size()));
    }
    std::string read_until(const std::string& text) {
        std::string seen;
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while(seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd entry{fd_, POLLIN, 0};
            if(poll(&entry, 1, 100) <= 0) continue;
            char buffer[256];
            ssize_t got = read(fd_, buffer, sizeof(buffer));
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
    return answer.substr(0, answer.find('\n'));
}

class SerialControls : public test::SerialTest {
protected:
    static void SetUpTestSuite() {
        test::SerialTest::SetUpTestSuite();
        sim::register_serial_controls();
    }
};

struct Ctl {
    int status;
    std::string output;
};

// orvobar-ctl against the simulator of `data_dir`.
Ctl run_ctl(const std::string& data_dir, const std::string& command) {
    std::string line =
        std::string(ORVOBAR_CTL_PATH) + " --data " + data_dir + " " + command + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    if(!pipe) return {-1, ""};
    std::string output;
    char buffer[256];
    size_t got;
    while((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace

TEST_F(SerialControls, SerialListsEachPortsRateOwnerAndAttachment) {
    test::LentPort port(ToviHalSerialIdUsart3);
    host::SerialPeer peer(ToviHalSerialIdUsart3);
    tovi_hal_serial_init(port.handle(), 57600);
    std::string answer = sim::control_execute("serial");
    EXPECT_NE(answer.find("2    usart3 57600    lent  peer\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("3    uart4  off      free  none\n"), std::string::npos) << answer;
    EXPECT_EQ(answer.substr(answer.size() - 3), "ok\n") << answer;
}

TEST_F(SerialControls, APseudoTerminalCarriesBothDirections) {
    test::LentPort port(ToviHalSerialIdUsart3);
    std::string answer = sim::control_execute("serial-pty usart3");
    ASSERT_EQ(answer.substr(answer.size() - 3), "ok\n") << answer;
    Terminal terminal(first_line(answer));
    ASSERT_TRUE(terminal.is_open()) << answer;
    EXPECT_NE(sim::control_execute("serial").find("lent  pty " + first_line(answer)),
              std::string::npos);

    tovi_hal_serial_init(port.handle(), 115200);
    test::Reception reception(port.handle());
    reception.start_interrupt();
    const std::string out = "to the terminal\r\n";
    tovi_hal_serial_tx(port.handle(), reinterpret_cast<const uint8_t*>(out.data()), out.size(),
                       1000);
    EXPECT_EQ(terminal.read_until(out), out);
    terminal.type("typed\r");
    EXPECT_TRUE(reception.wait_for_size(6)) << reception.bytes();
    EXPECT_EQ(reception.bytes(), "typed\r");

    EXPECT_EQ(sim::control_execute("serial-detach 2"), "ok\n");
    EXPECT_NE(sim::control_execute("serial").find("usart3 115200   lent  none"), std::string::npos);
}

TEST_F(SerialControls, APortOutsideTheTableIsRefused) {
    for(const char* line :
        {"serial-pty", "serial-pty 6", "serial-pty usart9", "serial-detach -1"}) {
        std::string answer = sim::control_execute(line);
        EXPECT_EQ(answer.rfind("error: ", 0), 0U) << line << ": " << answer;
    }
    EXPECT_EQ(sim::control_execute("serial 1").rfind("error: ", 0), 0U);
}

TEST(SerialSimulator, ShowsTheLogPortAndLendsATerminalThroughOrvobarCtl) {
    test::TempDir data;
    test::SimProcess sim({"--data", data.path().string(), "--time-scale", "10"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", 30s)) << sim.output();

    Ctl listed = run_ctl(data.path().string(), "serial");
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("5    usart6 230400   log   stdout\n"), std::string::npos)
        << listed.output;

    Ctl pty = run_ctl(data.path().string(), "serial-pty 5");
    ASSERT_EQ(pty.status, 0) << pty.output;
    Terminal terminal(first_line(pty.output));
    EXPECT_TRUE(terminal.is_open()) << pty.output;
    listed = run_ctl(data.path().string(), "serial");
    EXPECT_NE(listed.output.find("log   pty " + first_line(pty.output)), std::string::npos)
        << listed.output;

    Ctl refused = run_ctl(data.path().string(), "serial-pty 7");
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_EQ(refused.output.rfind("error: serial-pty takes one port", 0), 0U) << refused.output;
}
