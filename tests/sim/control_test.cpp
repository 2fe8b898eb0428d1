// The control interface's bounds: the line limit, the number of connections
// served at once, running out of descriptors (a server of the test's own on
// a socket in a throw-away folder), and orvobar-ctl's time-out and line
// limit against the real simulator.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "control.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;
// An answer that is not there shows within this time if it ever does.
constexpr auto kQuietTime = 500ms;

const std::string kStartupComplete = "[I][Quintor] \x1b[0mStartup complete\r\n";
const std::string kLineTooLong =
    "error: command line longer than " + std::to_string(sim::kControlLineMax) + " bytes\n";

int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// One connection to a control socket, read with time-outs.
class Client {
public:
    Client() : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Client() { close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connect_to(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        return connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }

    bool send_text(const std::string& text) {
        for(size_t done = 0; done < text.size();) {
            ssize_t sent = send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if(sent <= 0) return false;
            done += static_cast<size_t>(sent);
        }
        return true;
    }

    // The answer up to its last line ("ok" or "error: ..."); what came
    // before, if the time ran out or the connection ended first.
    std::string answer(std::chrono::milliseconds timeout = kTimeout) {
        Clock::time_point deadline = Clock::now() + timeout;
        for(;;) {
            for(size_t start = 0, end; (end = pending_.find('\n', start)) != std::string::npos;
                start = end + 1) {
                std::string line = pending_.substr(start, end - start);
                if(line == "ok" || line.rfind("error: ", 0) == 0) {
                    std::string whole = pending_.substr(0, end + 1);
                    pending_.erase(0, end + 1);
                    return whole;
                }
            }
            if(!read_some(deadline)) return std::exchange(pending_, {});
        }
    }

    // True when the other side ends the connection in time.
    bool ended() {
        Clock::time_point deadline = Clock::now() + kTimeout;
        while(read_some(deadline)) {
        }
        return closed_;
    }

    // Says that nothing more comes from this side.
    void stop_sending() { shutdown(fd_, SHUT_WR); }

    int fd() const { return fd_; }

private:
    bool read_some(Clock::time_point deadline) {
        pollfd ready{fd_, POLLIN, 0};
        if(closed_ || poll(&ready, 1, remaining_ms(deadline)) <= 0) return false;
        char buffer[4096];
        ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
        if(got <= 0) {
            closed_ = true;
            return false;
        }
        pending_.append(buffer, static_cast<size_t>(got));
        return true;
    }

    int fd_;
    std::string pending_;
    bool closed_ = false;
};

std::string last_line(const std::string& answer) {
    size_t start = answer.rfind('\n', answer.size() >= 2 ? answer.size() - 2 : 0);
    return answer.substr(start == std::string::npos ? 0 : start + 1);
}

class ControlServerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server_ = sim::ControlServer::start(socket_path(), error);
        ASSERT_TRUE(server_) << error;
    }

    std::string socket_path() const { return (folder_.path() / "control.sock").string(); }

    std::unique_ptr<Client> connected() {
        auto client = std::make_unique<Client>();
        EXPECT_TRUE(client->connect_to(socket_path())) << strerror(errno);
        return client;
    }

    test::TempDir folder_;
    // Stopped before the folder goes, with any connections still open.
    std::unique_ptr<sim::ControlServer> server_;
};

// The process's CPU time, all threads.
std::chrono::nanoseconds cpu_time() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Lowers the process's descriptor limit to the descriptors open now, so that
// opening one more fails with EMFILE; restores it when it goes.
class DescriptorsExhausted {
public:
    DescriptorsExhausted() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // The lowest free number: every one below it is in use.
        int lowest_free = dup(STDIN_FILENO);
        close(lowest_free);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorsExhausted() { restore(); }
    DescriptorsExhausted(const DescriptorsExhausted&) = delete;
    DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;

    void restore() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

}  // namespace

// Lines were buffered without a bound and an overlong one came back echoed.
TEST_F(ControlServerTest, ALinePastTheLimitIsRefusedAtOnceWithoutEchoAndTheNextLineIsServed) {
    const std::string past(sim::kControlLineMax + 1, 'x');
    const struct {
        const char* what;
        std::string sent;
        std::string last_line;
        std::string rest_of_line;  // sent after the answer
    } cases[] = {
        {"a line at the limit", "help" + std::string(sim::kControlLineMax - 4, ' ') + "\n", "ok\n",
         ""},
        {"one byte past the limit", past + "\n", kLineTooLong, ""},
        {"a line without an end yet", std::string(64 * 1024, 'x'), kLineTooLong, "xxxx\n"},
    };
    for(const auto& line : cases) {
        std::unique_ptr<Client> client = connected();
        ASSERT_TRUE(client->send_text(line.sent)) << line.what;
        std::string answer = client->answer();
        EXPECT_EQ(last_line(answer), line.last_line) << line.what;
        EXPECT_EQ(answer.find("xxxx"), std::string::npos) << line.what;
        // What is left of the refused line is dropped, not run.
        ASSERT_TRUE(client->send_text(line.rest_of_line + "help\n")) << line.what;
        answer = client->answer();
        EXPECT_EQ(last_line(answer), "ok\n") << line.what << ": " << answer;
        EXPECT_NE(answer.find("list the controls"), std::string::npos) << line.what;
    }
}

// Every connection got a thread of its own, without a bound.
TEST_F(ControlServerTest, OneConnectionMoreThanTheBoundIsTurnedAwayUntilOneEnds) {
    std::vector<std::unique_ptr<Client>> served;
    for(size_t index = 0; index < sim::kControlClientsMax; index++) {
        served.push_back(connected());
        ASSERT_TRUE(served.back()->send_text("help\n"));
        ASSERT_EQ(last_line(served.back()->answer()), "ok\n") << index;
    }

    std::unique_ptr<Client> extra = connected();
    EXPECT_EQ(extra->answer(), "error: too many control connections (" +
                                   std::to_string(sim::kControlClientsMax) +
                                   " served at once), try again later\n");
    EXPECT_TRUE(extra->ended());

    // The server has let one go once it has closed its end.
    served.front()->stop_sending();
    ASSERT_TRUE(served.front()->ended());
    std::unique_ptr<Client> next = connected();
    ASSERT_TRUE(next->send_text("help\n"));
    EXPECT_EQ(last_line(next->answer()), "ok\n");
}

// Silent connections held their places for ever: sixteen of them shut the
// control interface.
TEST_F(ControlServerTest, AConnectionThatStaysSilentIsClosedAfterTheIdleTime) {
    server_.reset();
    std::string error;
    server_ = sim::ControlServer::start(socket_path(), error, std::chrono::milliseconds(200));
    ASSERT_TRUE(server_) << error;
    std::vector<std::unique_ptr<Client>> silent;
    for(size_t index = 0; index < sim::kControlClientsMax; index++)
        silent.push_back(connected());
    for(auto& client : silent)
        EXPECT_TRUE(client->ended());
    std::unique_ptr<Client> next = connected();
    ASSERT_TRUE(next->send_text("help\n"));
    EXPECT_EQ(last_line(next->answer()), "ok\n");
}

// The accept loop ended on the first EMFILE and the control socket stayed dead.
TEST_F(ControlServerTest, AcceptingOutlivesRunningOutOfDescriptorsWithoutSpinning) {
    Client client;
    DescriptorsExhausted exhausted;
    // The connection waits in the backlog: the server cannot take it.
    ASSERT_TRUE(client.connect_to(socket_path())) << strerror(errno);
    ASSERT_TRUE(client.send_text("help\n"));

    auto cpu_before = cpu_time();
    auto wall_before = Clock::now();
    EXPECT_EQ(client.answer(kQuietTime), "");
    auto cpu_used = cpu_time() - cpu_before;
    auto wall_used = Clock::now() - wall_before;
    // A loop that retried at once would have used a whole core meanwhile.
    EXPECT_LT(cpu_used, wall_used / 4)
        << std::chrono::duration_cast<std::chrono::milliseconds>(cpu_used).count() << " ms of "
        << std::chrono::duration_cast<std::chrono::milliseconds>(wall_used).count();

    exhausted.restore();
    EXPECT_EQ(last_line(client.answer()), "ok\n");
}

namespace {

class OrvobarCtl : public testing::Test {
protected:
    std::string data_dir() const { return data_.path().string(); }

    test::TempDir data_;
};

}  // namespace

// orvobar-ctl waited for ever on a simulator that did not answer.
TEST_F(OrvobarCtl, GivesUpOnASimulatorThatDoesNotAnswerWithinTheTimeout) {
    test::SimProcess sim({"--data", data_dir(), "--time-scale", "10"});
    ASSERT_TRUE(sim.wait_for_output(kStartupComplete, kTimeout)) << sim.output();
    // As in a debugger: the socket takes the connection, nobody answers.
    sim.send_signal(SIGSTOP);
    Clock::time_point before = Clock::now();
    test::CtlResult stuck = test::run_ctl(data_dir(), "--timeout 0.5 nvm");
    auto waited = Clock::now() - before;
    sim.send_signal(SIGCONT);

    EXPECT_EQ(stuck.status, 2) << stuck.output;
    EXPECT_EQ(stuck.output, "orvobar-ctl: no answer from the simulator at " + data_dir() +
                                "/control.sock within 0.5 s\n");
    EXPECT_GE(waited, 500ms);
    // Not the default of 10 s.
    EXPECT_LT(waited, 5s);

    test::CtlResult answered = test::run_ctl(data_dir(), "nvm");
    EXPECT_EQ(answered.status, 0) << answered.output;
}

TEST_F(OrvobarCtl, ACommandPastTheLineLimitIsAnErrorAnswerWithoutEcho) {
    test::SimProcess sim({"--data", data_dir(), "--time-scale", "10"});
    ASSERT_TRUE(sim.wait_for_output(kStartupComplete, kTimeout)) << sim.output();
    test::CtlResult refused = test::run_ctl(data_dir(), "pin " + std::string(5000, 'x'));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, kLineTooLong);
    test::CtlResult answered = test::run_ctl(data_dir(), "nvm");
    EXPECT_EQ(answered.status, 0) << answered.output;
}

TEST_F(OrvobarCtl, TakesOnlyAPositiveNumberOfSecondsAsTimeout) {
    for(const char* seconds : {"0", "-1", "soon", "1s", "nan", "1e9"}) {
        test::CtlResult result = test::run_ctl(data_dir(), std::string("--timeout ") + seconds);
        EXPECT_EQ(result.status, 2) << seconds;
        EXPECT_NE(result.output.find("--timeout takes seconds"), std::string::npos)
            << seconds << ": " << result.output;
    }
    test::CtlResult help = test::run_ctl(data_dir(), "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--timeout SECONDS"), std::string::npos) << help.output;
}
