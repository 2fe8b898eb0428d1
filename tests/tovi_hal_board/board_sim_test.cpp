// The board's parts as a person meets them: the real orvobar-sim in a child
// process, driven with the real orvobar-ctl.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board_test.h"
#include "host_nvm.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "test_runtime.h"

namespace {

using namespace std::chrono_literals;

// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;
// A line that is not there shows within this time if it ever does.
constexpr auto kQuietTime = 500ms;

// Logged once per finished start-up, so counting it counts boots.
const std::string kStartupComplete = "[I][Quintor] \x1b[0mStartup complete\r\n";
// Part of the banner, printed once per boot.
const std::string kBanner = "\tFirmware version:\t";
// Prefix of every Debug-level line, so any such line matches.
const std::string kDebugLine = "[D][";

// After each match the search moves on by one character, so overlapping matches count: "aa" is
// found twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        found++;
    return found;
}

// The Debug line the memory layer logs when a flag is set; it shows only while the board logs at
// Debug.
std::string flag_line(const char* flag) {
    return std::string("[D][ToviHalNvm] \x1b[0mFlag ") + flag + " set\r\n";
}

// Owns one simulator run and its data folder. Each orvobar-ctl command is given the same folder,
// which is how it reaches this board.
class Board {
public:
    explicit Board(const std::vector<std::string>& options = {},
                   test::SimProcess::Streams streams = test::SimProcess::Streams::Output)
        : sim_(arguments(options), {}, streams) {}

    // False if the process did not start or never logged its start-up within kTimeout.
    bool started() { return sim_.started() && sim_.wait_for_output(kStartupComplete, kTimeout); }

    // Runs orvobar-ctl with `command`; its exit status and answer.
    test::ProgramResult ctl(const std::vector<std::string>& command) {
        std::vector<std::string> arguments = {ORVOBAR_CTL_PATH, "--data", data_.path().string()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return test::run_program(arguments);
    }

    // Waits until the start-up has completed `boots` times in all.
    bool booted(size_t boots) {
        using Clock = std::chrono::steady_clock;
        Clock::time_point deadline = Clock::now() + kTimeout;
        while(count(sim_.output(), kStartupComplete) < boots) {
            Clock::time_point before = Clock::now();
            // The deadline is checked before each wait, so the loop can run past it by one wait.
            if(before > deadline) return false;
            // Reads whatever comes for a while (this text never does); an
            // early return means the output has ended.
            if(!sim_.wait_for_output("\x01never\x01", 200ms) && Clock::now() - before < 150ms) {
                // The board's output has closed, so no more boots can come and the boots already
                // logged decide.
                return count(sim_.output(), kStartupComplete) >= boots;
            }
        }
        return true;
    }

    bool shows(const std::string& text, std::chrono::milliseconds timeout = kTimeout) {
        return sim_.wait_for_output(text, timeout);
    }
    // Empty when the simulator has not exited within kTimeout.
    std::optional<int> exit_status() { return sim_.wait_for_exit(kTimeout); }

    std::string output() const { return sim_.output(); }
    const std::filesystem::path& data() const { return data_.path(); }

private:
    std::vector<std::string> arguments(const std::vector<std::string>& options) {
        // Every run gets this test's data folder first, then the extra options.
        std::vector<std::string> all = {"--data", data_.path().string(), "--time-scale", "10"};
        all.insert(all.end(), options.begin(), options.end());
        return all;
    }

    // arguments() reads data_ inside sim_'s initializer; this works only because data_ is
    // declared, and so built, first.
    test::TempDir data_;  // before the simulator: it outlives it
    test::SimProcess sim_;
};

// Raw bytes of an NvmData in host byte order and struct layout, with the host's magic and layout
// version and boot mode 0. The size therefore matches what the simulator accepts.
std::string nvm_image(uint32_t flags, uint32_t fault_data, uint32_t switch_pos) {
    NvmData data{{host::kNvmMagic, host::kNvmLayoutVersion}, flags, 0, fault_data, switch_pos};
    return std::string(reinterpret_cast<const char*>(&data), sizeof(data));
}

}  // namespace

TEST(BoardSimulator, TheDebugFlagGivesDebugLinesFromTheNextBootOn) {
    Board board;
    ASSERT_TRUE(board.started()) << board.output();
    test::ProgramResult set = board.ctl({"nvm-flag", "debug", "1"});
    ASSERT_EQ(set.exit_status, 0) << set.output;
    // This boot still logs at Info.
    EXPECT_FALSE(board.shows(kDebugLine, kQuietTime)) << board.output();

    // The second boot reads the stored flag at start and logs at Debug, so setting the flag again
    // now logs its line.
    ASSERT_EQ(board.ctl({"reset"}).exit_status, 0);
    ASSERT_TRUE(board.booted(2)) << board.output();
    ASSERT_EQ(board.ctl({"nvm-flag", "debug", "1"}).exit_status, 0);
    EXPECT_TRUE(board.shows(flag_line("debug"))) << board.output();

    test::ProgramResult nvm = board.ctl({"nvm"});
    EXPECT_EQ(nvm.exit_status, 0);
    // The nvm command names each set flag together with its bit value.
    EXPECT_NE(nvm.output.find("flags: debug (0x00000001)\n"), std::string::npos) << nvm.output;
}

TEST(BoardSimulator, AResetKeepsTheDataFolderAndTheBatteryBackedMemory) {
    Board board;
    // Flag bit 1 is detailed_filename, as the expected nvm output below shows. The fault data and
    // switch position carry values that must survive the reset.
    const std::string image = nvm_image(1U << 1, 0x1234ABCD, 3);
    test::write_file(board.data() / "nvm.bin", image);
    ASSERT_TRUE(board.started()) << board.output();
    // Changes the card state first, so the copy taken below holds a changed sdcard.conf.
    ASSERT_EQ(board.ctl({"sd", "unreadable"}).exit_status, 0);
    test::write_file(board.data() / "sdcard" / "note.txt", "kept");
    std::string card = test::read_file(board.data() / "sdcard.conf");

    ASSERT_EQ(board.ctl({"reset"}).exit_status, 0);
    ASSERT_TRUE(board.booted(2)) << board.output();
    // Two banners show a full second start, not a run that went on.
    EXPECT_EQ(count(board.output(), kBanner), 2u) << board.output();

    EXPECT_EQ(test::read_file(board.data() / "nvm.bin"), image);
    EXPECT_EQ(test::read_file(board.data() / "sdcard" / "note.txt"), "kept");
    EXPECT_EQ(test::read_file(board.data() / "sdcard.conf"), card);
    test::ProgramResult nvm = board.ctl({"nvm"});
    EXPECT_EQ(nvm.output,
              "magic: 0xb00b0005, version: 1 (valid)\n"
              "flags: detailed_filename (0x00000002)\n"
              "boot_mode: normal (0)\n"
              "fault_data: 0x1234abcd\n"
              "switch_pos: 3\n");
}

TEST(BoardSimulator, TheLogLevelOptionWinsOverTheDebugFlag) {
    const struct {
        const char* level;
        bool debug_flag;
        bool debug_lines;
    } cases[] = {{"debug", false, true}, {"info", true, false}};
    // One fresh board per case: the option decides the level whichever way the stored flag points.
    for(const auto& run : cases) {
        Board board({"--log-level", run.level});
        test::write_file(board.data() / "nvm.bin", nvm_image(run.debug_flag ? 1 : 0, 0, 0));
        ASSERT_TRUE(board.started()) << board.output();
        ASSERT_EQ(board.ctl({"nvm-flag", "detailed_filename", "1"}).exit_status, 0);
        // Only an expected line is worth the full timeout; a missing line is judged over
        // kQuietTime.
        EXPECT_EQ(
            board.shows(flag_line("detailed_filename"), run.debug_lines ? kTimeout : kQuietTime),
            run.debug_lines)
            << run.level << "\n"
            << board.output();
    }
}

TEST(BoardSimulator, TheOptionsListTheLogLevelAndRefuseAnUnknownOne) {
    test::ProgramResult help = test::run_program({ORVOBAR_SIM_PATH, "--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.output.find("--log-level LEVEL"), std::string::npos) << help.output;
    // An unknown level makes the simulator exit with status 1 and name the option.
    test::ProgramResult wrong = test::run_program({ORVOBAR_SIM_PATH, "--log-level", "loud"});
    EXPECT_EQ(wrong.exit_status, 1);
    EXPECT_NE(wrong.output.find("--log-level"), std::string::npos) << wrong.output;
}

TEST(BoardSimulator, TheSdControlShowsAndChangesTheCard) {
    Board board;
    ASSERT_TRUE(board.started()) << board.output();
    test::ProgramResult shown = board.ctl({"sd"});
    EXPECT_EQ(shown.exit_status, 0);
    // The capacity follows from the blocks: 33554432 blocks × 512 bytes = 16 GiB.
    for(const char* line :
        {"state: present\n", "capacity: 16.0 GiB (33554432 blocks of 512 bytes)\n",
         "oem: SD, product: SC16G"}) {
        EXPECT_NE(shown.output.find(line), std::string::npos) << line << "\n" << shown.output;
    }
    EXPECT_EQ(board.ctl({"sd", "absent"}).exit_status, 0);
    EXPECT_NE(board.ctl({"sd"}).output.find("state: absent\n"), std::string::npos);
    // An unknown card state, an unknown flag name and a flag value of 2 each give exit status 1.
    EXPECT_EQ(board.ctl({"sd", "sideways"}).exit_status, 1);
    EXPECT_EQ(board.ctl({"nvm-flag", "loud", "1"}).exit_status, 1);
    EXPECT_EQ(board.ctl({"nvm-flag", "debug", "2"}).exit_status, 1);
}

// Damaged files of the data folder were kept or replaced without a word.
TEST(BoardSimulator, DamagedFilesOfTheDataFolderAreResetWithAWarningThatSaysWhy) {
    // Standard error is captured along with the output so the warnings can be found.
    Board board({}, test::SimProcess::Streams::OutputAndErrors);
    const struct {
        const char* file;
        std::string content;
        std::string warning;
        std::string gone;  // a part of the content that the reset removed
    } damaged[] = {
        {"nvm.bin", std::string(7, '\x01'), "nvm.bin: wrong size 7 bytes, reset to defaults",
         std::string(7, '\x01')},
        {"sdcard.conf", "state=present\nserial=soon\n\x7f\x01 garbage\n",
         "sdcard.conf: line 3 is not key=value, bad serial \"soon\", reset to defaults", "garbage"},
        {"sdcard/part2.conf", "fs=exfat\nsectors=lots\n",
         "sdcard/part2.conf: bad sectors \"lots\", the card's layout reset to the factory's",
         "lots"},
    };
    // A file in the partition folder checks that resetting part2.conf leaves the folder's files in
    // place.
    std::filesystem::create_directories(board.data() / "sdcard" / "part2");
    test::write_file(board.data() / "sdcard" / "part2" / "note.txt", "kept");
    // All the damage is in place before start-up, so each warning comes from the boot's own
    // checks.
    for(const auto& file : damaged)
        test::write_file(board.data() / file.file, file.content);

    ASSERT_TRUE(board.started()) << board.output();
    for(const auto& file : damaged) {
        // Each warning appears exactly once, not again after the file has been reset.
        EXPECT_EQ(count(board.output(), "orvobar-sim: warning: " + file.warning + "\n"), 1u)
            << file.file << "\n"
            << board.output();
        // The damaged part must be gone from the file that replaced it.
        EXPECT_EQ(test::read_file(board.data() / file.file).find(file.gone), std::string::npos)
            << file.file;
    }
    EXPECT_EQ(test::read_file(board.data() / "sdcard" / "part2" / "note.txt"), "kept");
    test::ProgramResult nvm = board.ctl({"nvm"});
    EXPECT_NE(nvm.output.find("magic: 0xb00b0005, version: 1 (valid)\n"), std::string::npos)
        << nvm.output;
    // The 7-byte nvm.bin was rewritten at the full size of NvmData.
    EXPECT_EQ(test::read_file(board.data() / "nvm.bin").size(), sizeof(NvmData));
}

// A failed memory write stopped with "tovi_check failed" and left its temporary file.
TEST(BoardSimulator, AMemoryWriteThatDoesNotTakeStopsTheSimulatorSayingWhy) {
    Board board;
    ASSERT_TRUE(board.started()) << board.output();
    // The next write of the memory finds the disk full.
    std::filesystem::create_symlink("/dev/full", board.data() / "nvm.bin.new");

    // /dev/full accepts the open but fails every write with no space left. The flag write
    // therefore fails, the simulator stops with the crash status, and the message names the file
    // and the error.
    test::ProgramResult set = board.ctl({"nvm-flag", "debug", "1"});
    EXPECT_NE(set.exit_status, 0) << set.output;
    EXPECT_EQ(board.exit_status(), test::kCrashExitStatus) << board.output();
    EXPECT_NE(board.output().find("[CRASH]"), std::string::npos) << board.output();
    EXPECT_NE(
        board.output().find("Battery-backed memory write failed: cannot write " +
                            (board.data() / "nvm.bin.new").string() + ": No space left on device"),
        std::string::npos)
        << board.output();
    // is_symlink is checked as well because exists follows the link, and /dev/full itself exists.
    EXPECT_FALSE(std::filesystem::is_symlink(board.data() / "nvm.bin.new"));
    EXPECT_FALSE(std::filesystem::exists(board.data() / "nvm.bin.new"));
}
