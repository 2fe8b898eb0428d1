// The owner's visit to the settings on the real simulator, through the
// world's controls only (switch, buttons, encoder): the start screen, the
// main menu with the current values, the volume raised with the change
// sound heard at the new volume, the brightness set by hand (seen on the
// front's LEDs and in the back panel's contrast) and to automatic, and the
// values after a reset. Screens are compared with session_goldens/.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "png_read.h"
#include "sim_session_test.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr test::Tolerance kFrontTolerance = {0.02, 64};
constexpr test::Tolerance kBackTolerance = {0.02, 8};
// Time for a key's effect to reach both screens.
constexpr auto kSettle = 600ms;

class SettingsSession : public test::SimSessionTest {
protected:
    void start_sim() { SimSessionTest::start_sim("Starting Orvo"); }

    // Each key, then time for the screens to follow.
    void keys(std::initializer_list<const char*> commands) {
        for(const char* command : commands) {
            ctl(command);
            std::this_thread::sleep_for(150ms);
        }
        std::this_thread::sleep_for(kSettle);
    }

    test::ScreenShots take(const std::string& name) {
        test::ScreenShots shots;
        std::string error;
        EXPECT_TRUE(test::screens_take(dir_, shots_, name, shots, error)) << error;
        return shots;
    }

    void shoot_golden(const std::string& name) {
        shoot(SETTINGS_SESSION_GOLDEN_DIR, name, kFrontTolerance, kBackTolerance);
    }

    // The light of the front's brightest LED: its white text, whatever the
    // text says.
    int front_light(const std::string& name) {
        auto png = test::read_png(take(name).front, SPNG_FMT_RGB8);
        EXPECT_TRUE(png);
        int brightest = 0;
        if(png) {
            for(uint8_t value : png->pixels)
                brightest = std::max<int>(brightest, value);
        }
        return brightest;
    }

    // The back panel's contrast in the `displays` answer.
    int back_contrast() {
        const std::string answer = test::run_ctl(dir_, "displays").output;
        std::smatch match;
        EXPECT_TRUE(std::regex_search(answer, match, std::regex("\"contrast\":([0-9]+)")))
            << answer;
        return match.empty() ? -1 : std::stoi(match[1]);
    }

    fs::path data_file(const std::string& app, const std::string& name) const {
        return card_path("apps_data/" + app + "/" + name);
    }

    // The speaker's mono samples so far (the sink writes each one twice).
    std::vector<int16_t> heard() const {
        std::ifstream in(data_.path() / "audio.wav", std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<int16_t> samples;
        for(size_t at = 12; at + 8 <= bytes.size();) {
            uint32_t size = 0;
            std::memcpy(&size, bytes.data() + at + 4, 4);
            if(std::memcmp(bytes.data() + at, "data", 4) == 0) {
                const size_t end = std::min(bytes.size(), at + 8 + size);
                for(size_t i = at + 8; i + 4 <= end; i += 4) {
                    int16_t sample = 0;
                    std::memcpy(&sample, bytes.data() + i, 2);
                    samples.push_back(sample);
                }
                break;
            }
            at += 8 + size;
        }
        return samples;
    }

    // The change sound's start, scaled by `volume`, is in what the speaker
    // played after `from` samples.
    void expect_change_sound_at(size_t from, float volume) {
        auto reference = test::sound_load_snd(
            ORVOBAR_CARD_CONTENT "/apps_assets/settings/sounds/volume_change.snd", "change");
        ASSERT_TRUE(reference);
        std::vector<int16_t> played;
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        const size_t want = std::min(reference->samples.size(), test::kSoundKeySamples);
        for(;;) {
            played = heard();
            if(played.size() >= from + want) break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no sound played";
            std::this_thread::sleep_for(50ms);
        }
        size_t start = from;
        while(start < played.size() && played[start] == 0 && reference->samples[0] != 0)
            start++;
        ASSERT_GE(played.size(), start + want);
        size_t differing = 0;
        for(size_t i = 0; i < want; i++) {
            const long scaled = std::lround(static_cast<float>(reference->samples[i]) * volume);
            if(std::abs(played[start + i] - scaled) > 1) differing++;
        }
        EXPECT_EQ(differing, 0u) << "samples not at volume " << volume;
    }
};

TEST_F(SettingsSession, VolumeAndBrightnessSetOnTheDeviceSurviveAReset) {
    ASSERT_NO_FATAL_FAILURE(start_sim());
    // A volume of 0.33 to start from, taken at the next start.
    await_file(data_file("audio", "audio.json"), "volume");
    std::ofstream(data_file("audio", "audio.json")) << "{\"volume\": 0.33}";
    ctl("reset");
    await("Starting Orvo", 2);

    ctl("switch settings");
    await("Starting Settings");
    std::this_thread::sleep_for(1s);
    shoot_golden("start");
    keys({"click back"});  // nothing to go back to
    keys({"click ok"});
    shoot_golden("main");  // Sound 33%, Brightness Auto

    // Sound: one step up, heard at the new volume and kept by the audio service.
    keys({"click ok"});
    const size_t played_before = heard().size();
    keys({"encoder 1"});
    // Stored as a float: 0.37999999523162842.
    await_file(data_file("audio", "audio.json"), "0.3799999");
    shoot_golden("sound");
    expect_change_sound_at(played_before, 0.38f);
    keys({"click back"});
    shoot_golden("main_after_sound");  // "SOUND" gone from the trail, 38%

    // Brightness: Manual from Auto starts at 50; then 100 and 20 by hand.
    keys({"encoder 1", "click ok"});
    shoot_golden("brightness_auto");  // no Level
    keys({"click ok", "encoder -1", "click ok"});
    await_file(data_file("back_display", "config.json"), "50");
    keys({"encoder 1", "click ok", "encoder 10", "click ok"});
    await_file(data_file("front_display", "config.json"), "100");
    const int light_full = front_light("level_100");
    const int contrast_full = back_contrast();
    keys({"click ok", "encoder -16", "click ok"});
    await_file(data_file("front_display", "config.json"), "20");
    await_file(data_file("back_display", "config.json"), "20");
    const int light_dim = front_light("level_20");
    const int contrast_dim = back_contrast();
    EXPECT_LT(light_dim, light_full) << "the front did not get dimmer";
    EXPECT_LT(contrast_dim, contrast_full);
    shoot_golden("brightness_manual");

    // Auto hides Level on both displays and makes both automatic; Manual
    // again brings back the level set before.
    keys({"encoder -1", "click ok", "encoder 1", "click ok"});
    await_file(data_file("front_display", "config.json"), "255");
    await_file(data_file("back_display", "config.json"), "255");
    shoot_golden("brightness_auto");
    keys({"click ok", "encoder -1", "click ok"});
    await_file(data_file("front_display", "config.json"), "20");
    await_file(data_file("back_display", "config.json"), "20");
    keys({"click back"});
    shoot_golden("main_after_brightness");  // Sound 38%, Brightness 20%

    // After a reset the settings start again with what their owners kept.
    // NOTE: after a reset the desktop starts the Orvo application until the
    // switch moves, so it is moved away and back.
    ctl("reset");
    await("Starting Orvo", 3);
    keys({"switch orvo"});
    ctl("switch settings");
    await("Starting Settings", 2);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(back_contrast(), contrast_dim);
    keys({"click ok"});
    shoot_golden("main_after_brightness");
    EXPECT_EQ(sim_->output().find("[CRASH]"), std::string::npos);
}

}  // namespace
