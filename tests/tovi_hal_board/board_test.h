#pragma once

// Shared by the board suites: a data folder of the test's own, and other
// programs run to completion.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host_platform.h"
#include "temp_dir.h"

namespace test {

// The simulated board keeps its parts in a fresh data folder for the life of
// the test.
class BoardTest : public testing::Test {
protected:
    BoardTest() { host_platform_set_data_dir(folder_.path().c_str()); }
    ~BoardTest() override { host_platform_set_data_dir(""); }

    std::filesystem::path data_path(const std::string& name) const { return folder_.path() / name; }
    const std::filesystem::path& folder() const { return folder_.path(); }

private:
    TempDir folder_;
};

struct ProgramResult {
    std::optional<int> exit_status;  // nothing when it did not end normally
    std::string output;              // standard output and error
};

// Runs `arguments` (the program first, found in PATH) and waits for it.
ProgramResult run_program(const std::vector<std::string>& arguments);

// True when `name` is an executable in PATH.
bool program_exists(const std::string& name);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

}  // namespace test
