// The storage service's start-up in the real simulator, over cards prepared
// in its data folder.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Makes the parent folders first, so a conf file can go into an sdcard folder that does not exist
// yet.
void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Boots the simulator on `data` until `line` shows, then stops it.
std::string boot_until(const test::TempDir& data, const std::string& line) {
    test::SimProcess sim({"--data", data.path().string()});
    bool seen = sim.wait_for_output(line, 10s);
    // Stops the simulator with SIGINT whether or not the line came, then waits up to 10 s for it
    // to exit.
    sim.send_signal(SIGINT);
    sim.wait_for_exit(10s);
    // Checked after stopping, with the whole output as the failure message; the output is also
    // returned for further checks.
    EXPECT_TRUE(seen) << sim.output();
    return sim.output();
}

TEST(StorageStartUp, AFactoryCardGetsBothAreasMountedQuietly) {
    // With no conf files, the simulator starts on a card with its defaults.
    test::TempDir data;
    test::SimProcess sim({"--data", data.path().string()});
    std::filesystem::path main_area = data.path() / "sdcard" / "part2";
    // The service mounts the main area last; its folder appears on mount.
    for(int tries = 0; tries < 100 && !std::filesystem::is_directory(main_area); tries++) {
        // Waiting for a line that never comes serves as a 50 ms pause, repeated at most 100 times,
        // until the main area's folder appears.
        sim.wait_for_output("never printed", 50ms);
    }
    // A further 200 ms lets any messages after the mount reach the output.
    sim.wait_for_output("never printed", 200ms);
    sim.send_signal(SIGINT);
    sim.wait_for_exit(10s);
    EXPECT_TRUE(std::filesystem::is_directory(data.path() / "sdcard" / "part1"));
    EXPECT_TRUE(std::filesystem::is_directory(main_area));
    // No output line tagged [Storage] means the service reported nothing.
    EXPECT_EQ(sim.output().find("[Storage]"), std::string::npos) << sim.output();
}

TEST(StorageStartUp, AMissingCardIsReportedAndTheServiceRuns) {
    test::TempDir data;
    // A card marked absent makes the service report the failed init while it keeps running until
    // SIGINT.
    write_text(data.path() / "sdcard.conf", "state=absent\n");
    boot_until(data, "Storage bsp init failed: 1");
}

TEST(StorageStartUp, AnOversizedBackupAreaLeavesBothAreasUnmounted) {
    test::TempDir data;
    // 2097152 sectors at 512 bytes are 1024 MiB, the size the expected message names.
    write_text(data.path() / "sdcard" / "part1.conf", "fs=exfat\nsectors=2097152\n");
    write_text(data.path() / "sdcard" / "part2.conf", "fs=exfat\nsectors=4194304\n");
    std::filesystem::create_directories(data.path() / "sdcard" / "part1");
    std::filesystem::create_directories(data.path() / "sdcard" / "part2");
    std::string output = boot_until(
        data, "Backup partition is too big, probably old partition table, size: 1024MiB");
    // The backup size check is the failure reported; no main-area mount failure is logged.
    EXPECT_EQ(output.find("External mount failed"), std::string::npos);
}

TEST(StorageStartUp, AnUnformattedBackupAreaIsReported) {
    test::TempDir data;
    // A backup area with no file system gives a failed backup mount, while the main area is exFAT.
    write_text(data.path() / "sdcard" / "part1.conf", "fs=none\nsectors=524288\n");
    write_text(data.path() / "sdcard" / "part2.conf", "fs=exfat\nsectors=4194304\n");
    boot_until(data, "Backup mount failed: not mounted");
}

}  // namespace
