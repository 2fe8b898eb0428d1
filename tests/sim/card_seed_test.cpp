// The card's default content: seeding copies the content's files and leaves
// everything else; a fresh card is seeded before the firmware starts, and
// `card-seed` lays the content again on a card in use.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "card_seed.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
// Bound on the simulator's start and exit waits.
constexpr auto kTimeout = 30s;

// Creates the parent folders first, so a file at any depth can be written into an empty temporary
// folder; binary, so the text is stored byte for byte.
void put(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A content folder of two assets.
struct Content {
    // Two files in two folders, so a full seed counts 2 copies.
    test::TempDir dir;
    Content() {
        put(dir.path() / "apps_assets/orvo/images/a_8x8.bin", "image");
        put(dir.path() / "apps_assets/orvo/sounds/b.snd", "sound");
    }
};

// The card already holds an edited copy of a content file, a file of the user's own beside it and
// data outside apps_assets. Seeding overwrites only the content file, counts just the 2 content
// files, and leaves the other two as they were.
TEST(CardSeed, CopiesTheContentOverItsOwnFilesAndLeavesTheRest) {
    Content content;
    test::TempDir ext;
    put(ext.path() / "apps_assets/orvo/images/a_8x8.bin", "edited");
    put(ext.path() / "apps_assets/orvo/images/mine_8x8.bin", "mine");
    put(ext.path() / "apps_data/orvo/settings.json", "{}");
    size_t copied = 0;
    std::string error;
    ASSERT_TRUE(sim::card_seed(content.dir.path(), ext.path(), copied, error)) << error;
    EXPECT_EQ(copied, 2u);
    EXPECT_EQ(get(ext.path() / "apps_assets/orvo/images/a_8x8.bin"), "image");
    EXPECT_EQ(get(ext.path() / "apps_assets/orvo/sounds/b.snd"), "sound");
    EXPECT_EQ(get(ext.path() / "apps_assets/orvo/images/mine_8x8.bin"), "mine");
    EXPECT_EQ(get(ext.path() / "apps_data/orvo/settings.json"), "{}");
}

// With no content folder the call fails, the error names the missing content, and the count stays
// 0.
TEST(CardSeed, AMissingContentFolderIsAnError) {
    test::TempDir ext;
    size_t copied = 0;
    std::string error;
    EXPECT_FALSE(sim::card_seed(ext.path() / "none", ext.path(), copied, error));
    EXPECT_NE(error.find("no card content at"), std::string::npos) << error;
    EXPECT_EQ(copied, 0u);
}

// A fresh data folder gets its card seeded at sdcard/part2 on start. With the simulator running, a
// removed content file is laid again by card-seed, which reports 2 files, while user data written
// meanwhile keeps its text. SIGINT ends it with status 0.
TEST(SimulatorCard, AFreshCardIsSeededAndCardSeedRestoresWithoutTouchingUserData) {
    Content content;
    test::TempDir data;
    const std::string dir = data.path().string();
    const fs::path ext = data.path() / "sdcard" / "part2";
    {
        test::SimProcess sim({"--data", dir, "--card-content", content.dir.path().string()});
        ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();
        EXPECT_EQ(get(ext / "apps_assets/orvo/sounds/b.snd"), "sound");

        fs::remove(ext / "apps_assets/orvo/sounds/b.snd");
        put(ext / "apps_data/orvo/settings.json", "{\"mine\":1}");
        test::CtlResult seeded = test::run_ctl(dir, "card-seed");
        EXPECT_EQ(seeded.status, 0) << seeded.output;
        EXPECT_EQ(seeded.output, "seeded 2 files\n");
        EXPECT_EQ(get(ext / "apps_assets/orvo/sounds/b.snd"), "sound");
        EXPECT_EQ(get(ext / "apps_data/orvo/settings.json"), "{\"mine\":1}");
        sim.send_signal(SIGINT);
        EXPECT_EQ(sim.wait_for_exit(kTimeout), 0);
    }
    // A card that exists is not seeded again at start.
    fs::remove(ext / "apps_assets/orvo/images/a_8x8.bin");
    test::SimProcess again({"--data", dir, "--card-content", content.dir.path().string()});
    ASSERT_TRUE(again.wait_for_output("Startup complete", kTimeout)) << again.output();
    EXPECT_FALSE(fs::exists(ext / "apps_assets/orvo/images/a_8x8.bin"));
    // card-seed takes no arguments; one extra word is refused with status 1.
    test::CtlResult bad = test::run_ctl(dir, "card-seed now");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "error: card-seed takes no arguments\n");
}

// Without --card-content the card is seeded from the content the simulator was built with; a few
// files from three asset folders are checked.
TEST(SimulatorCard, ANewCardHoldsTheBuiltDefaultAssets) {
    test::TempDir data;
    test::SimProcess sim({"--data", data.path().string()});
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();
    const fs::path assets = data.path() / "sdcard" / "part2" / "apps_assets";
    for(const char* path :
        {"orvo/animations/transition_oval_72x16.anim", "orvo/images/header_orvo_39x16.bin",
         "orvo/sounds/countdown_tick.snd", "settings/sounds/volume_change.snd",
         "status_bar/images/battery_8x18.bin"})
        EXPECT_TRUE(fs::is_regular_file(assets / path)) << path;
    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0);
}

}  // namespace
