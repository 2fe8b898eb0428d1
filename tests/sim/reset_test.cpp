// The board's reset as the host carries it out: the same process starts
// over with the same arguments. Twenty resets in a row leave no child
// process (running or a zombie), descriptor, thread or memory behind.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 30s;
const std::string kStartupComplete = "[I][Quintor] \x1b[0mStartup complete\r\n";

size_t count_entries(const std::string& dir) {
    size_t n = 0;
    if(DIR* d = opendir(dir.c_str())) {
        while(dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// The value of a "Key:  value kB" line of /proc/<pid>/status.
long status_value(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for(std::string line; std::getline(status, line);) {
        if(line.rfind(key + ":", 0) == 0)
            return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    }
    return -1;
}

// Children of `pid`, living or zombies, from every process's parent field.
size_t count_children(pid_t pid) {
    size_t n = 0;
    if(DIR* d = opendir("/proc")) {
        while(dirent* e = readdir(d)) {
            char* end = nullptr;
            long other = std::strtol(e->d_name, &end, 10);
            if(*end != '\0' || other <= 0) continue;
            if(status_value(static_cast<pid_t>(other), "PPid") == pid) n++;
        }
        closedir(d);
    }
    return n;
}

struct Footprint {
    size_t children = 0;
    size_t descriptors = 0;
    size_t threads = 0;
    long rss_kb = 0;
};

Footprint footprint_of(pid_t pid) {
    std::string proc = "/proc/" + std::to_string(pid);
    return {count_children(pid), count_entries(proc + "/fd"), count_entries(proc + "/task"),
            status_value(pid, "VmRSS")};
}

// The footprint once start-up has settled (its last threads started, its
// first allocations made, the coprocessor's link renewed): four samples
// 150 ms apart that agree. A sanitizer build settles slowly.
Footprint settled_footprint(pid_t pid) {
    Footprint last = footprint_of(pid);
    int agreeing = 0;
    for(int i = 0; i < 60 && agreeing < 3; i++) {
        std::this_thread::sleep_for(150ms);
        Footprint now = footprint_of(pid);
        bool same = now.children == last.children && now.descriptors == last.descriptors &&
                    now.threads == last.threads && std::labs(now.rss_kb - last.rss_kb) < 64;
        agreeing = same ? agreeing + 1 : 0;
        last = now;
    }
    return last;
}

std::ostream& operator<<(std::ostream& os, const Footprint& f) {
    return os << f.children << " children, " << f.descriptors << " descriptors, " << f.threads
              << " threads, " << f.rss_kb << " kB resident";
}

TEST(BoardReset, TwentyResetsInARowLeaveNothingBehind) {
    test::TempDir data;
    test::SimProcess sim({"--data", data.path().string(), "--time-scale", "10"});
    ASSERT_TRUE(sim.wait_for_output(kStartupComplete, kTimeout)) << sim.output();
    size_t starts = 1;
    auto reset = [&] {
        test::CtlResult answer = test::run_ctl(data.path().string(), "reset");
        ASSERT_EQ(answer.status, 0) << answer.output;
        ASSERT_TRUE(sim.wait_for_output(kStartupComplete, ++starts, kTimeout)) << sim.output();
    };
    // The first restart settles what a process keeps once started (the
    // allocator's arenas, the loader's mappings).
    reset();
    Footprint before = settled_footprint(sim.pid());
    for(int i = 0; i < 20; i++)
        reset();
    Footprint after = settled_footprint(sim.pid());
    EXPECT_EQ(after.children, before.children) << "before: " << before << "; after: " << after;
    EXPECT_EQ(after.descriptors, before.descriptors)
        << "before: " << before << "; after: " << after;
    EXPECT_EQ(after.threads, before.threads) << "before: " << before << "; after: " << after;
    // The image is loaded afresh each time: what grows per reset is a leak.
    EXPECT_LT(after.rss_kb - before.rss_kb, 2048) << "before: " << before << "; after: " << after;
    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0) << sim.output();
}

}  // namespace
