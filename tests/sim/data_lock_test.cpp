// One simulator per data folder: the lock on "sim.lock" against a second
// simulator, across the board's reset, and with a lock file left behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;
const std::string kStartupComplete = "[I][Quintor] \x1b[0mStartup complete\r\n";

ino_t inode_of(const std::filesystem::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class DataFolderLock : public testing::Test {
protected:
    std::vector<std::string> arguments() const {
        return {"--data", data_.path().string(), "--time-scale", "10"};
    }

    // A second simulator on the folder: it has to stop at once, before its
    // start-up, naming the folder and the first one's pid, and leave the
    // first one's socket where it is.
    void expect_refused_in_favour_of(const test::SimProcess& first) {
        std::filesystem::path socket = data_.path() / "control.sock";
        ino_t socket_before = inode_of(socket);
        ASSERT_NE(socket_before, 0u);

        test::SimProcess second(arguments(), {}, test::SimProcess::Streams::OutputAndErrors);
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.wait_for_exit(kTimeout), 1) << second.output();
        EXPECT_NE(second.output().find("orvobar-sim: the data folder " + data_.path().string() +
                                       " is in use by another simulator (pid " +
                                       std::to_string(first.pid()) + ")\n"),
                  std::string::npos)
            << second.output();
        EXPECT_EQ(second.output().find(kStartupComplete), std::string::npos) << second.output();

        EXPECT_EQ(inode_of(socket), socket_before);
        test::CtlResult answer = test::run_ctl(data_.path().string(), "nvm");
        EXPECT_EQ(answer.status, 0) << answer.output;
    }

    test::TempDir data_;
};

}  // namespace

// A second simulator on the same folder took over the first one's control socket.
TEST_F(DataFolderLock, ASecondSimulatorStopsAtOnceAndLeavesTheFirstOneItsSocket) {
    // Left by an earlier run that ended: only a held lock counts.
    std::ofstream(data_.path() / "sim.lock") << "999999999\n";
    test::SimProcess first(arguments());
    ASSERT_TRUE(first.wait_for_output(kStartupComplete, kTimeout)) << first.output();
    expect_refused_in_favour_of(first);
}

TEST_F(DataFolderLock, TheLockOutlivesTheBoardsReset) {
    test::SimProcess first(arguments(), {}, test::SimProcess::Streams::OutputAndErrors);
    ASSERT_TRUE(first.wait_for_output(kStartupComplete, kTimeout)) << first.output();
    test::CtlResult reset = test::run_ctl(data_.path().string(), "reset");
    ASSERT_EQ(reset.status, 0) << reset.output;
    // The re-executed program found its own lock, not another simulator's.
    ASSERT_TRUE(first.wait_for_output(kStartupComplete, 2, kTimeout)) << first.output();
    EXPECT_EQ(first.output().find("in use"), std::string::npos) << first.output();
    expect_refused_in_favour_of(first);

    first.send_signal(SIGINT);
    EXPECT_EQ(first.wait_for_exit(kTimeout), 0) << first.output();
}
