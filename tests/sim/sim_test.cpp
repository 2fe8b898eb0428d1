/*
 * Runs the simulator as a child process and judges it only by what it prints and how it exits. A
 * normal start must print the banner, the boot mode, the service count and "Startup complete" in
 * that order, and an interrupt or terminate signal must then end it with status 0. A boot mode
 * stored in the data folder beforehand must come back as normal. Without --data the folder is made
 * under XDG_STATE_HOME. --help exits with 0, and each bad option exits with 1 before startup
 * completes. BoardMemory lets the test read and write the same battery-backed memory the simulator
 * uses, but only while it is alive.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "applications.h"
#include "host_platform.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "test_runtime.h"
#include "tovi_hal_nvm.h"

namespace {

using namespace std::chrono_literals;

// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;
// Passed as text because it goes straight onto the command line; RefusesBadOptions shows that 0
// and 1001 are refused, so 10 lies inside the accepted range.
const std::string kTimeScale = "10";

// Rebuilds one log line byte for byte as the simulator prints it, so that plain find() can match
// it: level and tag in brackets, a fixed escape sequence, the message, then CRLF. For example,
// log_line("SvcStartup", "Starting 5 services") gives "[I][SvcStartup] ", the escape, "Starting 5
// services" and "\r\n".
std::string log_line(const char* tag, const std::string& message) {
    return std::string("[I][") + tag + "] \x1b[0m" + message + "\r\n";
}

// Stops right after the tabs of the build date, so whatever date follows is never compared.
const std::string kBanner = "\r\n\tFirmware version:\tunknown\r\n\tBuild date:\t\t";
const std::string kBootModeNormal = log_line("Quintor", "Boot mode 0");
// As many as the service table has rows.
const std::string kStartingServices =
    log_line("SvcStartup", "Starting " + std::to_string(QUINTOR_SERVICES_COUNT) + " services");
const std::string kStartupComplete = log_line("Quintor", "Startup complete");

// The next search starts one past the last hit, so overlapping matches count: count("aaa", "aa")
// is 2. An empty part matches at every position, giving text.size() + 1.
size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        found++;
    }
    return found;
}

// The battery-backed memory of a simulator's data folder, as the firmware
// sees it.
class BoardMemory {
public:
    // Every NVM call made by this process goes to data_dir until the destructor resets the
    // setting; copying is deleted so that reset runs only once.
    explicit BoardMemory(const std::filesystem::path& data_dir) {
        host_platform_set_data_dir(data_dir.c_str());
    }
    ~BoardMemory() { host_platform_set_data_dir(""); }
    BoardMemory(const BoardMemory&) = delete;
    BoardMemory& operator=(const BoardMemory&) = delete;
};

// name becomes the test's name suffix, and number is the signal that is sent.
struct StopSignal {
    const char* name;
    int number;
};

class SimulatorStops : public testing::TestWithParam<StopSignal> {};

}  // namespace

// "complete" needs no npos check of its own, because wait_for_output has already found that line.
TEST_P(SimulatorStops, CleanlyOnTheSignalOnceStartupIsComplete) {
    test::TempDir data;
    test::SimProcess sim({"--data", data.path().string(), "--time-scale", kTimeScale});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output(kStartupComplete, kTimeout)) << sim.output();

    const std::string& output = sim.output();
    size_t banner = output.find(kBanner);
    size_t boot_mode = output.find(kBootModeNormal);
    size_t services = output.find(kStartingServices);
    size_t complete = output.find(kStartupComplete);
    ASSERT_NE(banner, std::string::npos) << output;
    ASSERT_NE(boot_mode, std::string::npos) << output;
    ASSERT_NE(services, std::string::npos) << output;
    EXPECT_LT(banner, boot_mode);
    EXPECT_LT(boot_mode, services);
    EXPECT_LT(services, complete);

    // The signal is sent only after startup is complete, so the test checks how a fully started
    // simulator stops, not how it stops partway through booting.
    sim.send_signal(GetParam().number);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0) << sim.output();
    EXPECT_NE(sim.output().find("orvobar-sim: stopped"), std::string::npos) << sim.output();
}

// The name generator yields test names such as
// Signals/SimulatorStops.CleanlyOnTheSignalOnceStartupIsComplete/Interrupt.
INSTANTIATE_TEST_SUITE_P(Signals,
                         SimulatorStops,
                         testing::Values(StopSignal{"Interrupt", SIGINT},
                                         StopSignal{"Terminate", SIGTERM}),
                         [](const testing::TestParamInfo<StopSignal>& info) {
                             return std::string(info.param.name);
                         });

// The inner scope ends BoardMemory before the simulator starts, so the test stops using the folder
// before the child process reads the stored update mode.
TEST(Simulator, AnUpdateBootComesBackInNormalMode) {
    test::TempDir data;
    {
        BoardMemory memory(data.path());
        tovi_hal_nvm_set_boot_mode(ToviHalNvmBootModeUpdate);
    }

    test::SimProcess sim({"--data", data.path().string(), "--time-scale", kTimeScale});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output(kStartupComplete, kTimeout)) << sim.output();
    // The first start logs nowhere before it resets: one start is seen.
    EXPECT_EQ(count(sim.output(), kStartupComplete), 1u);
    EXPECT_NE(sim.output().find(kBootModeNormal), std::string::npos) << sim.output();

    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0) << sim.output();

    // The folder is reopened only after the child has exited, so it reads whatever boot mode the
    // simulator left behind.
    BoardMemory memory(data.path());
    EXPECT_EQ(tovi_hal_nvm_get_boot_mode(), ToviHalNvmBootModeNormal);
}

// No --data is given, so the simulator picks its default folder; the second argument sets
// XDG_STATE_HOME for the child alone.
TEST(Simulator, CreatesTheDefaultDataFolderUnderTheStateHome) {
    test::TempDir state;
    test::SimProcess sim({"--time-scale", kTimeScale}, {"XDG_STATE_HOME=" + state.path().string()});
    ASSERT_TRUE(sim.wait_for_output(kStartupComplete, kTimeout)) << sim.output();
    EXPECT_TRUE(std::filesystem::is_directory(state.path() / "orvobar-sim"));
    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0);
}

// --help needs no data folder and never starts the firmware; the test only waits for the exit.
TEST(Simulator, HelpListsTheOptions) {
    test::SimProcess sim({"--help"});
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0);
    for(const char* option : {"--data DIR", "--time-scale N", "-h, --help"}) {
        EXPECT_NE(sim.output().find(option), std::string::npos) << option << "\n" << sim.output();
    }
}

// Each case runs a separate process. It must exit with 1 and never print "Startup complete". The
// first argument labels any failure.
TEST(Simulator, RefusesBadOptions) {
    const std::vector<std::vector<std::string>> cases = {
        {"--time-scale", "0"},
        {"--time-scale", "fast"},
        // Outside the documented range, or no number at all: refused.
        {"--time-scale", "1001"},
        {"--time-scale", "0.001"},
        {"--time-scale", "inf"},
        {"--time-scale", "nan"},
        {"--time-scale", "-5"},
        {"--time-scale", "1e308"},
        {"--time-scale"},
        {"--data"},
        {"--colour"},
        {"stray"},
    };
    for(const std::vector<std::string>& arguments : cases) {
        test::SimProcess sim(arguments);
        EXPECT_EQ(sim.wait_for_exit(kTimeout), 1) << arguments.front();
        EXPECT_EQ(sim.output().find(kStartupComplete), std::string::npos) << arguments.front();
    }
}
