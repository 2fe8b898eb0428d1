// The whole road of a key and the link through the real simulator, its
// coprocessor program and the control client.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;

TEST(SimulatorIntercom, ALinkedCoprocessorTurnsAClickIntoKeyEventsAndKeepsTheLights) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir, "--log-level", "debug"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();

    // Synchronised once the coprocessor says so.
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    test::CtlResult link;
    do {
        link = test::run_ctl(dir, "coproc");
    } while(link.output.find("running syncs 1") == std::string::npos &&
            std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(link.status, 0) << link.output;
    EXPECT_NE(link.output.find("running syncs 1"), std::string::npos) << link.output;

    test::CtlResult click = test::run_ctl(dir, "click ok");
    EXPECT_EQ(click.status, 0) << click.output;
    EXPECT_EQ(click.output, "");
    EXPECT_TRUE(sim.wait_for_output("key: InputKeyOk type: InputTypeRelease sequence: 1", kTimeout))
        << sim.output();
    size_t press = sim.output().find("key: InputKeyOk type: InputTypePress sequence: 1");
    size_t short_press = sim.output().find("key: InputKeyOk type: InputTypeShort sequence: 1");
    size_t release = sim.output().find("key: InputKeyOk type: InputTypeRelease sequence: 1");
    EXPECT_LT(press, short_press);
    EXPECT_LT(short_press, release);
    EXPECT_NE(release, std::string::npos);

    test::CtlResult lights = test::run_ctl(dir, "lights");
    EXPECT_EQ(lights.status, 0) << lights.output;
    EXPECT_EQ(lights.output, "preset 0 b 0 g 0 r 0 bytes 00 00 00 00 commands 0\n");

    test::CtlResult wrong = test::run_ctl(dir, "click nothing");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.output, "error: click takes a button: ok, back or start\n");

    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0) << sim.output();
}

size_t count_of(const std::string& output, const std::string& text) {
    size_t found = 0;
    for(size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        found++;
    return found;
}

// Waits until the coprocessor says its link runs.
bool wait_for_link(const std::string& dir, const std::string& text = "link running") {
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while(std::chrono::steady_clock::now() < deadline) {
        if(test::run_ctl(dir, "coproc").output.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// "syncs N" of the coprocessor's link.
std::string link_syncs(const std::string& dir) {
    std::smatch match;
    std::string text = test::run_ctl(dir, "coproc").output;
    return std::regex_search(text, match, std::regex("syncs [0-9]+")) ? match[0].str() : text;
}

// The simulator's process id, from its coprocessor's parent.
long process_parent(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...": the name may hold blanks, not a ')'.
    size_t after = line.rfind(')');
    if(after == std::string::npos) return -1;
    std::istringstream fields(line.substr(after + 2));
    char state;
    long parent = -1;
    fields >> state >> parent;
    return parent;
}

long coproc_pid(const std::string& dir) {
    std::smatch match;
    std::string text = test::run_ctl(dir, "coproc").output;
    if(!std::regex_search(text, match, std::regex("chip running pid ([0-9]+)"))) return -1;
    return std::stol(match[1]);
}

// Children of `parent`, as "pid state" for each.
std::vector<std::string> children_of(long parent) {
    std::vector<std::string> children;
    for(const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if(name.find_first_not_of("0123456789") != std::string::npos) continue;
        if(process_parent(std::stol(name)) != parent) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        size_t after = line.rfind(')');
        children.push_back(name + " " +
                           (after == std::string::npos ? "?" : line.substr(after + 2, 1)));
    }
    return children;
}

// Whether the process `pid` holds the file `path` open.
bool holds_open(long pid, const std::filesystem::path& path) {
    std::error_code failure;
    for(const auto& entry :
        std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", failure)) {
        if(std::filesystem::read_symlink(entry.path(), failure) == path) return true;
    }
    return false;
}

// Runs a world control, again while the coprocessor says the link is backed
// up (a busy host: the firmware has not yet taken the reports before).
test::CtlResult run_taken(const std::string& dir, const std::string& command) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    for(;;) {
        test::CtlResult result = test::run_ctl(dir, command);
        if(result.output.find("backed up") == std::string::npos ||
           std::chrono::steady_clock::now() > deadline) {
            return result;
        }
        std::this_thread::sleep_for(10ms);
    }
}

// The number of the last key press in `log`, 0 before any.
uint32_t last_sequence(const std::string& log) {
    static const std::regex kSequence("sequence: ([0-9]+)");
    uint32_t last = 0;
    for(auto it = std::sregex_iterator(log.begin(), log.end(), kSequence);
        it != std::sregex_iterator(); ++it) {
        last = static_cast<uint32_t>(std::stoul((*it)[1]));
    }
    return last;
}

// Rapid input was lost: five quick clicks gave three presses, ten encoder
// steps two; and the coprocessor program ignored the time scale, so the link
// never synchronised at a fast clock.
TEST(SimulatorIntercom, EveryClickAndEncoderStepArrivesAtEveryClockSpeed) {
    constexpr int kClicks = 50;
    constexpr int kSteps = 100;
    for(const char* scale : {"1", "50", "1000"}) {
        SCOPED_TRACE(std::string("time scale ") + scale);
        test::TempDir data;
        const std::string dir = data.path().string();
        test::SimProcess sim({"--data", dir, "--log-level", "debug", "--time-scale", scale});
        ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();
        // At the fastest clock a busy host may make the first attempts miss
        // their budget (a millisecond of real time): the firmware tries
        // again. The count of synchronisations stays put once it runs.
        ASSERT_TRUE(wait_for_link(dir, "link running")) << test::run_ctl(dir, "coproc").output;
        std::this_thread::sleep_for(100ms);
        std::string syncs = link_syncs(dir);
        // A still application takes the keys: the timer's screens would
        // animate at the clock's speed and leave the host no time for input.
        ASSERT_EQ(test::run_ctl(dir, "switch status").status, 0);
        ASSERT_TRUE(sim.wait_for_output("Starting Dummy", kTimeout)) << sim.output();
        std::this_thread::sleep_for(100ms);
        const std::string before = sim.output();
        const size_t from = before.size();
        const uint32_t base = last_sequence(before);

        // orvobar-ctl's own words say why a command failed.
        for(int i = 0; i < kClicks; i++) {
            test::CtlResult click = run_taken(dir, "click ok");
            ASSERT_EQ(click.status, 0) << click.output;
        }
        for(const std::string& turn :
            {"encoder " + std::to_string(kSteps), std::string("encoder -3")}) {
            test::CtlResult result = run_taken(dir, turn);
            ASSERT_EQ(result.status, 0) << turn << ": " << result.output;
        }

        // The last press of all, by its number, then the count of each.
        const std::string last = "key: InputKeyDown type: InputTypeRelease sequence: " +
                                 std::to_string(base + kClicks + kSteps + 3);
        ASSERT_TRUE(sim.wait_for_output(last, kTimeout));
        const std::string out = sim.output().substr(from);
        EXPECT_EQ(count_of(out, "InputKeyOk type: InputTypeRelease"), kClicks);
        EXPECT_EQ(count_of(out, "InputKeyUp type: InputTypeRelease"), kSteps);
        EXPECT_EQ(count_of(out, "InputKeyDown type: InputTypeRelease"), 3U);
        EXPECT_EQ(count_of(out, "type: InputTypePress"), kClicks + kSteps + 3);
        // A click is a Short press; at the fastest clock a hiccup of the
        // host of 0.3 ms is already a Long one, so only the count holds there.
        if(std::string(scale) == "1") {
            EXPECT_EQ(count_of(out, "InputKeyOk type: InputTypeShort"), kClicks);
        }
        EXPECT_EQ(link_syncs(dir), syncs);
        sim.send_signal(SIGINT);
        EXPECT_EQ(sim.wait_for_exit(kTimeout), 0);
    }
}

// An encoder turn of 2^31 steps made the coprocessor program queue a frame
// per step until it ran out of memory.
TEST(SimulatorIntercom, WorldControlsRefuseCountsOutOfRange) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir});
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();
    ASSERT_TRUE(wait_for_link(dir));
    const struct {
        const char* command;
        const char* error;
    } cases[] = {
        {"encoder 2147483648", "error: encoder takes a step count from -1000 to 1000, not 0\n"},
        {"encoder -2147483648", "error: encoder takes a step count from -1000 to 1000, not 0\n"},
        {"encoder 2147483647", "error: encoder takes a step count from -1000 to 1000, not 0\n"},
        {"encoder 1001", "error: encoder takes a step count from -1000 to 1000, not 0\n"},
        {"encoder 0", "error: encoder takes a step count from -1000 to 1000, not 0\n"},
        {"encoder 1e3", "error: encoder takes a step count from -1000 to 1000, not 0\n"},
        {"hold ok 600001", "error: hold takes a button and milliseconds from 0 to 600000\n"},
        {"hold ok -1", "error: hold takes a button and milliseconds from 0 to 600000\n"},
    };
    for(const auto& c : cases) {
        test::CtlResult result = test::run_ctl(dir, c.command);
        EXPECT_EQ(result.status, 1) << c.command;
        EXPECT_EQ(result.output, c.error) << c.command;
    }
    // Nothing of it went to the device; the largest turn does, whole. (What
    // comes in is the running application's status lights.)
    EXPECT_TRUE(wait_for_link(dir, "out 0 bad 0"));
    EXPECT_EQ(test::run_ctl(dir, "encoder -1000").status, 0);
    EXPECT_TRUE(wait_for_link(dir, "out 1000 bad 0")) << test::run_ctl(dir, "coproc").output;
    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0);
}

// Each reset left the old coprocessor program behind as a zombie, and a
// program that died went unnoticed.
TEST(SimulatorIntercom, TheBoardSupervisesItsCoprocessorProgram) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir, "--log-level", "debug"});
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();
    ASSERT_TRUE(wait_for_link(dir));
    long chip = coproc_pid(dir);
    ASSERT_GT(chip, 0);
    long simulator = process_parent(chip);
    // The data folder's lock stays with the simulator: a chip that outlived
    // it would keep the folder taken.
    const std::filesystem::path lock = std::filesystem::canonical(data.path()) / "sim.lock";
    EXPECT_TRUE(holds_open(simulator, lock));
    EXPECT_FALSE(holds_open(chip, lock));

    // Killed: the board says how it ended, and reaps it.
    ASSERT_EQ(kill(static_cast<pid_t>(chip), SIGKILL), 0);
    EXPECT_TRUE(sim.wait_for_output("[Board] \x1b[0mCoprocessor program " + std::to_string(chip) +
                                        " ended by signal 9 (Killed)",
                                    kTimeout))
        << sim.output();
    EXPECT_TRUE(wait_for_link(dir, "chip dead: ended by signal 9 (Killed)"));
    EXPECT_EQ(children_of(simulator), std::vector<std::string>{});
    test::CtlResult keys = test::run_ctl(dir, "click ok");
    EXPECT_EQ(keys.status, 1);
    EXPECT_EQ(keys.output, "error: the coprocessor program ended by signal 9 (Killed)\n");

    // Power-cycled: it runs again, and the link synchronises anew.
    EXPECT_EQ(test::run_ctl(dir, "coproc-restart").status, 0);
    ASSERT_TRUE(wait_for_link(dir, "link running syncs 1")) << test::run_ctl(dir, "coproc").output;
    EXPECT_EQ(test::run_ctl(dir, "click ok").status, 0);
    EXPECT_TRUE(sim.wait_for_output("InputKeyOk type: InputTypeRelease", kTimeout));

    // Resets: one program at a time, never a zombie.
    for(int i = 0; i < 3; i++) {
        long before = coproc_pid(dir);
        ASSERT_EQ(test::run_ctl(dir, "reset").status, 0);
        auto deadline = std::chrono::steady_clock::now() + kTimeout;
        long after = -1;
        while((after = coproc_pid(dir)) <= 0 || after == before) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(20ms);
        }
        std::vector<std::string> children = children_of(simulator);
        ASSERT_EQ(children.size(), 1U) << "after reset " << i;
        EXPECT_EQ(children[0].substr(0, children[0].find(' ')), std::to_string(after));
        EXPECT_NE(children[0].back(), 'Z') << "a zombie after reset " << i;
        EXPECT_TRUE(holds_open(simulator, lock)) << "after reset " << i;
        EXPECT_FALSE(holds_open(after, lock)) << "after reset " << i;
    }
    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0);
}

}  // namespace
