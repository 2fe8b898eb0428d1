#pragma once

// The fixture of the end-to-end suites: the real simulator on a fresh data
// folder, driven through orvobar-ctl, with its log awaited and both screens
// compared with goldens.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "session_kit.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace test {

class SimSessionTest : public testing::Test {
protected:
    // Generous: the sanitizer builds start and draw slowly.
    static constexpr std::chrono::seconds kTimeout{60};

    void SetUp() override;

    // Starts the simulator with a debug log and waits for `ready` in it.
    void start_sim(const std::string& ready, const std::vector<std::string>& arguments = {});
    // Runs a control, which must succeed; its answer.
    std::string ctl(const std::string& command);
    // Waits for the `times`-th appearance of `text` in the log.
    void await(const std::string& text, size_t times = 1);
    size_t count(const std::string& text) const;
    // Runs `command`, then waits for one more `text` in the log than before.
    void ctl_then(const std::string& command, const std::string& text);
    // Presses reset and waits for the `boots`-th `ready` in the log.
    void reset(size_t boots, const std::string& ready);
    // Screenshots of both displays against `golden_dir`/`name`_front.png and
    // `name`_back.png.
    void shoot(const std::string& golden_dir,
               const std::string& name,
               Tolerance front = {},
               Tolerance back = {});
    // Nothing stopped the system.
    void expect_alive();

    // A file's whole text; empty when it cannot be read.
    static std::string read_file(const std::filesystem::path& path);
    // Until the file at `path` holds `text`.
    void await_file(const std::filesystem::path& path, const std::string& text);

    std::filesystem::path card_path(const std::string& path) const {
        return data_.path() / "sdcard/part2" / path;
    }

    TempDir data_;
    std::string dir_;
    std::string shots_;
    std::unique_ptr<SimProcess> sim_;
};

}  // namespace test
