/*
 * Implements the end-to-end fixture's helpers. Each test gets a fresh temporary data folder with a
 * shots folder, starts the simulator on it, drives it through orvobar-ctl and synchronises on
 * counts of lines in the simulator's log. start_sim must come first for every helper that uses
 * sim_, since they dereference it. Screens go through screens_take and the golden comparison, and
 * files the simulator writes are polled until they hold the awaited text.
 */
#include "sim_session_test.h"

#include <fstream>
#include <iterator>
#include <thread>

namespace test {

void SimSessionTest::SetUp() {
    dir_ = data_.path().string();
    shots_ = (data_.path() / "shots").string();
    std::filesystem::create_directories(shots_);
}

void SimSessionTest::start_sim(const std::string& ready,
                               const std::vector<std::string>& arguments) {
    // Every run gets the test's data folder and a debug log, with the caller's arguments after
    // them.
    std::vector<std::string> all = {"--data", dir_, "--log-level", "debug"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    sim_ = std::make_unique<SimProcess>(all);
    // A failure here returns only from start_sim; the calling test goes on unless it checks for
    // fatal failures.
    ASSERT_TRUE(sim_->wait_for_output(ready, kTimeout)) << sim_->output();
}

std::string SimSessionTest::ctl(const std::string& command) {
    CtlResult result = run_ctl(dir_, command);
    // A failing control is a non-fatal failure, and its output is still returned.
    EXPECT_EQ(result.status, 0) << command << ": " << result.output;
    return result.output;
}

void SimSessionTest::await(const std::string& text, size_t times) {
    ASSERT_TRUE(sim_->wait_for_output(text, times, kTimeout))
        << "no " << times << "x \"" << text << "\" in:\n"
        << sim_->output();
}

size_t SimSessionTest::count(const std::string& text) const {
    const std::string log = sim_->output();
    size_t found = 0;
    for(size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        found++;
    return found;
}

void SimSessionTest::ctl_then(const std::string& command, const std::string& text) {
    // Counting first keeps an old line from satisfying the wait: with two matches already in the
    // log, the wait is for the third.
    const size_t before = count(text);
    ctl(command);
    await(text, before + 1);
}

void SimSessionTest::reset(size_t boots, const std::string& ready) {
    ctl("reset");
    // `boots` counts every `ready` since start, so the first reset waits for the second.
    await(ready, boots);
}

void SimSessionTest::shoot(const std::string& golden_dir,
                           const std::string& name,
                           Tolerance front,
                           Tolerance back) {
    ScreenShots shots;
    std::string error;
    ASSERT_TRUE(screens_take(dir_, shots_, name, shots, error)) << error;
    // The back is compared even when the front mismatches.
    expect_matches_golden(shots.front, golden_dir, name + "_front", front);
    expect_matches_golden(shots.back, golden_dir, name + "_back", back);
}

std::string SimSessionTest::read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void SimSessionTest::await_file(const std::filesystem::path& path, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    // Polls every 20 ms until the text appears or the timeout passes; a file not yet written reads
    // as empty.
    while(read_file(path).find(text) == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << path << ": " << read_file(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void SimSessionTest::expect_alive() {
    const std::string log = sim_->output();
    EXPECT_EQ(log.find("[CRASH]"), std::string::npos) << log;
    // A zero exit from the lights control shows the control channel still answers.
    EXPECT_EQ(run_ctl(dir_, "lights").status, 0);
}

}  // namespace test
