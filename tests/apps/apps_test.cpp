// The applications of the table on the real GUI service over the real
// display services, the light sensor service over its model (read by hand)
// and a card of the test's own: every one draws, ends on Back and on the exit
// signal without a leak; then the jobs themselves: the keys shown, the light
// level, the storage speeds, the display patterns pixel for pixel and the
// animations found on the card.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "anim_file.h"
#include "app_stand_ins.h"
#include "applications.h"
#include "gui_fixture.h"
#include "host_sdmmc.h"
#include "light_board.h"
#include "main/app_kit/display_pattern.h"
#include "services/light_sensor/light_sensor_i.h"
#include "tovi/core/thread.h"
#include "tovi_hal_i2c.h"
#include "tovi_hal_sdmmc.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 10s;

// Searches the table by appid with strcmp. On a miss it records a non-fatal failure and returns
// row 0, so the caller still gets a valid row and the test runs on to report more.
const QuintorInternalApplication& app(const char* appid) {
    for(size_t i = 0; i < QUINTOR_APPS_COUNT; i++) {
        if(strcmp(QUINTOR_APPS[i].appid, appid) == 0) return QUINTOR_APPS[i];
    }
    ADD_FAILURE() << "no application " << appid;
    return QUINTOR_APPS[0];
}

// The texts of the visible labels under `obj`, a line each.
void collect_texts(lv_obj_t* obj, std::string* out) {
    // A hidden object drops its whole subtree, so the labels of a hidden parent are left out even
    // when they carry no hidden flag themselves.
    if(lv_obj_has_flag(obj, LV_OBJ_FLAG_HIDDEN)) return;
    // A label adds its text and is still walked into. Children are visited in index order, depth
    // first, so lines come out in tree order; the anchored patterns below (^, $) rely on that
    // order.
    if(lv_obj_check_type(obj, &lv_label_class)) {
        *out += lv_label_get_text(obj);
        *out += '\n';
    }
    for(uint32_t i = 0; i < lv_obj_get_child_count(obj); i++)
        collect_texts(lv_obj_get_child(obj, static_cast<int32_t>(i)), out);
}

// Stops at the first nonzero byte. A size of zero gives false.
bool any_lit(const uint8_t* pixels, size_t size) {
    for(size_t i = 0; i < size; i++) {
        if(pixels[i] != 0) return true;
    }
    return false;
}

class AppsTest : public test::GuiTest {
protected:
    // gtest calls this once per suite, and AppsTest and AppEnding are separate suites that share
    // it, so call_once keeps the early I2C bring-up to one run per process.
    static void SetUpTestSuite() {
        GuiTest::SetUpTestSuite();
        static std::once_flag started;
        std::call_once(started, [] { tovi_hal_i2c_init_early(); });
    }

    void SetUp() override {
        GuiTest::SetUp();
        // The model is attached and set to 1000 lux before the service is made, so the service's
        // first reading already sees that level.
        light_model = sim::light_sensor_attach();
        light_model->set_lux(1000);
        // Not run: read by hand, before any application reads it.
        light_sensor = std::make_unique<test::LoopService<LightSensor>>(
            [] { return light_sensor_alloc(test::light_hub()); }, light_sensor_free, false);
        audio = std::make_unique<test::AudioStandIn>();
        lights = std::make_unique<test::StatusLightsStandIn>();
    }

    void TearDown() override {
        if(thread) {
            if(tovi_thread_get_state(thread) != ToviThreadStateStopped)
                tovi_thread_signal(thread, ToviSignalExit, nullptr);
            tovi_thread_join(thread);
            tovi_thread_free(thread);
        }
        lights.reset();
        audio.reset();
        light_sensor.reset();
        sim::light_sensor_detach();
        GuiTest::TearDown();
    }

    // As the loader starts it: the row's name, stack and appid.
    void start(const QuintorInternalApplication& row) {
        // Mirrors the loader: the row's name, stack size and entry point, with no context. The
        // appid is set before the start, so it is in place from the application's first
        // instruction.
        thread = tovi_thread_alloc_ex(row.name, row.stack_size, row.app, nullptr);
        tovi_thread_set_appid(thread, row.appid);
        tovi_thread_start(thread);
    }

    // Polls every 2 ms and may overshoot the deadline by one sleep. The 20 ms and 50 ms calls
    // below use a false result to show that an application is still running.
    bool ends_within(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while(tovi_thread_get_state(thread) != ToviThreadStateStopped) {
            if(std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // What the labels of the main and top layers on `display` say.
    std::string text(GuiDisplayId display) {
        std::string out;
        locked([&] {
            // Main layer first, then the top layer, so the main layer's lines come first in the
            // text.
            for(GuiLayerId layer : {GuiLayerIdMain, GuiLayerIdTop})
                collect_texts(&root(layer, display)->obj, &out);
        });
        return out;
    }

    // True once `display` says something matching `pattern`.
    bool wait_text(GuiDisplayId display, const std::string& pattern) {
        // Compiled once, then matched against freshly read text on each poll. regex_search matches
        // anywhere unless the pattern is anchored.
        const std::regex expression(pattern);
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while(!std::regex_search(text(display), expression)) {
            if(std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // The condition is tried before the deadline is checked, so a condition that already holds
    // returns at once.
    static bool eventually(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while(!condition()) {
            if(std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    bool wait_something_drawn() {
        return wait_drawn([](const uint8_t* front, const uint8_t* back) {
            // The byte counts follow the frame layouts checked in shows_pattern. The front is
            // 72×16 pixels at 3 bytes each, which is 3456 bytes. The back is 160×80 at 1 byte
            // each, which is 12800 bytes.
            return any_lit(front, 72 * 16 * 3) || any_lit(back, 160 * 80);
        });
    }

    // Kept so the lux level can be set; SetUp sets it to 1000.
    std::shared_ptr<sim::Bh1730Model> light_model;
    // Built with false, so its loop is not run; tests call light_sensor_tick on it by hand.
    std::unique_ptr<test::LoopService<LightSensor>> light_sensor;
    std::unique_ptr<test::AudioStandIn> audio;
    std::unique_ptr<test::StatusLightsStandIn> lights;
    // Null until start(); TearDown only stops and frees a thread that was started.
    ToviThread* thread = nullptr;
};

// Every row of the table, ended both ways.
enum class Ending { Back, ExitSignal };

struct EndingCase {
    size_t row;
    Ending ending;
};

// Two cases per row, one for each ending. The 17 rows the table test expects give 34 cases.
std::vector<EndingCase> ending_cases() {
    std::vector<EndingCase> cases;
    for(size_t row = 0; row < QUINTOR_APPS_COUNT; row++) {
        cases.push_back({row, Ending::Back});
        cases.push_back({row, Ending::ExitSignal});
    }
    return cases;
}

class AppEnding : public AppsTest, public testing::WithParamInterface<EndingCase> {};

// First a drawn pixel, then at least 20 ms without ending on its own, then the chosen ending, and
// last a return code of 0.
TEST_P(AppEnding, DrawsAndEnds) {
    const QuintorInternalApplication& row = QUINTOR_APPS[GetParam().row];
    start(row);
    ASSERT_TRUE(wait_something_drawn()) << row.name;
    ASSERT_FALSE(ends_within(20ms));
    if(GetParam().ending == Ending::ExitSignal) {
        // As the loader does: an application may draw before its loop takes
        // signals.
        EXPECT_TRUE(
            eventually([&] { return tovi_thread_signal(thread, ToviSignalExit, nullptr); }));
    } else if(strcmp(row.appid, "input_test") == 0) {
        // It shows Back like any key: only a Long press ends it.
        test::publish_input(InputKeyBack, InputTypeShort, 1);
        // A Short Back must not end input_test; only the Long press that follows does.
        EXPECT_FALSE(ends_within(50ms));
        test::publish_input(InputKeyBack, InputTypeLong, 2);
    } else {
        test::publish_input(InputKeyBack, InputTypeShort, 1);
    }
    ASSERT_TRUE(ends_within(kPatience)) << row.name;
    EXPECT_EQ(tovi_thread_get_return_code(thread), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryApplication,
                         AppEnding,
                         testing::ValuesIn(ending_cases()),
                         [](const testing::TestParamInfo<EndingCase>& info) {
                             // Test names become the appid plus "_Back" or "_ExitSignal", for
                             // example input_test_Back. gtest accepts only letters, digits and
                             // underscores here, so each appid must keep to those.
                             return std::string(QUINTOR_APPS[info.param.row].appid) +
                                    (info.param.ending == Ending::Back ? "_Back" : "_ExitSignal");
                         });

// Compares names, not appids, in the table's own order, which is the order the menu shows them in.
TEST_F(AppsTest, TheTableHasEveryApplicationInMenuOrder) {
    std::vector<std::string> names;
    for(size_t i = 0; i < QUINTOR_APPS_COUNT; i++)
        names.emplace_back(QUINTOR_APPS[i].name);
    const std::vector<std::string> expected = {
        "Orvo",
        "Input Test",
        "AnimationPlayer",
        "Lottie Player",
        "Gui Test",
        "LightSensorTest",
        "FrontDisplayTest",
        "BackDisplayTest",
        "Software Power Off",
        "Canvas",
        "Dummy",
        "Sound",
        "Ble PER Test",
        "StorageBenchmark",
        "WiFi PER Test",
        "WiFi Adaptive Test",
        "Power",
    };
    EXPECT_EQ(names, expected);
}

// The front shows the latest key and its sequence number. The Up press with sequence 2 is never
// awaited, because only the last event stays on screen. The back also counts the events: 3 of them
// after the Back press.
TEST_F(AppsTest, InputTestShowsEachKeyAndCountsThem) {
    start(app("input_test"));
    ASSERT_TRUE(wait_text(GuiDisplayIdFront, "^Press keys\n$"));
    test::publish_input(InputKeyOk, InputTypeShort, 1);
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "^Ok Short\n#1\n")) << text(GuiDisplayIdFront);
    test::publish_input(InputKeyUp, InputTypeShort, 2);
    test::publish_input(InputKeyBack, InputTypeShort, 3);
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "^Back Short\n#3\n")) << text(GuiDisplayIdFront);
    EXPECT_TRUE(wait_text(GuiDisplayIdBack, "Back Short\nSequence 3\nEvents: 3\n"))
        << text(GuiDisplayIdBack);
    EXPECT_FALSE(ends_within(20ms));
    test::publish_input(InputKeyBack, InputTypeLong, 4);
    EXPECT_TRUE(ends_within(kPatience));
}

TEST_F(AppsTest, LightSensorTestShowsTheSensorsLuxAndLevel) {
    // The service loop is not run, so these two manual ticks are its only readings before the
    // application starts.
    light_sensor_tick(light_sensor->get());
    light_sensor_tick(light_sensor->get());
    // 1000 lux is expected to map to level 5 of 10.
    ASSERT_EQ(light_sensor_get_light_level(), 5);
    std::array<char, 64> mean{};
    std::array<char, 64> instant{};
    // The expected strings use the same %.1f format as the service's own values, so the test does
    // not depend on the exact lux the model yields.
    snprintf(mean.data(), mean.size(), "Mean %.1f lx", static_cast<double>(light_sensor_get_lux()));
    snprintf(instant.data(), instant.size(), "Now %.1f lx",
             static_cast<double>(light_sensor_get_lux_instant()));
    start(app("light_sensor_test"));
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "\nLevel 5\n")) << text(GuiDisplayIdFront);
    EXPECT_TRUE(wait_text(GuiDisplayIdBack,
                          std::string(mean.data()) + "\n" + instant.data() + "\nLevel 5 of 10"))
        << text(GuiDisplayIdBack) << " vs " << mean.data() << instant.data();
}

TEST_F(AppsTest, StorageBenchmarkMeasuresEveryChunkSizeAndLeavesNoFile) {
    start(app("storage_benchmark"));
    ASSERT_TRUE(wait_text(GuiDisplayIdFront, "Ok: run"));
    test::publish_input(InputKeyOk, InputTypeShort, 1);
    // The failure message prints the back display's text, because that is where the report is
    // shown.
    ASSERT_TRUE(wait_text(GuiDisplayIdFront, "Done")) << text(GuiDisplayIdBack);
    const std::string report = text(GuiDisplayIdBack);
    for(const char* size : {" 1K", " 8K", "32K"}) {
        std::smatch match;
        // Each report line is the chunk size, padded to three characters (" 1K"), then two
        // numbers, each after two spaces. Both numbers must be above zero.
        ASSERT_TRUE(std::regex_search(report, match,
                                      std::regex(std::string(size) + "  ([0-9]+)  ([0-9]+)\n")))
            << report;
        EXPECT_GT(std::stoul(match[1]), 0u) << size;
        EXPECT_GT(std::stoul(match[2]), 0u) << size;
    }
    // The display services keep their settings under apps_data.
    for(const auto& entry : std::filesystem::recursive_directory_iterator(area("ext"))) {
        EXPECT_TRUE(entry.is_directory() ||
                    entry.path().string().find("/apps_data/") != std::string::npos)
            << entry.path();
    }
}

TEST_F(AppsTest, StorageBenchmarkSaysNoCardWithoutOne) {
    start(app("storage_benchmark"));
    ASSERT_TRUE(wait_text(GuiDisplayIdFront, "Ok: run"));
    // The card is removed only after the prompt is shown, so the Ok press runs into the absent
    // card.
    ASSERT_TRUE(host_sdmmc_set_state(HostSdStateAbsent));
    test::publish_input(InputKeyOk, InputTypeShort, 1);
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "^No card\n")) << text(GuiDisplayIdBack);
    // The card is made present and initialised again before teardown, leaving it as the other
    // tests expect.
    ASSERT_TRUE(host_sdmmc_set_state(HostSdStatePresent));
    ASSERT_TRUE(tovi_hal_sdmmc_init_card());
}

// The frame buffer of `display` holds `pattern` pixel for pixel.
bool shows_pattern(GuiDisplayId display, DisplayPattern pattern, const uint8_t* frame) {
    // The front panel is 72×16 at 3 bytes a pixel, stored blue, green, red. The back panel is
    // 160×80 at 1 byte a pixel and is compared only to the pattern's green part.
    const int32_t width = display == GuiDisplayIdFront ? 72 : 160;
    const int32_t height = display == GuiDisplayIdFront ? 16 : 80;
    for(int32_t y = 0; y < height; y++) {
        for(int32_t x = 0; x < width; x++) {
            const Color color = display_pattern_pixel(pattern, x, y, width, height);
            // Row-major order: on the front, pixel (x=1, y=0) has i = 1 and takes bytes 3 to 5.
            const size_t i = static_cast<size_t>(y * width + x);
            if(display == GuiDisplayIdFront) {
                if(frame[i * 3] != color.b || frame[i * 3 + 1] != color.g ||
                   frame[i * 3 + 2] != color.r)
                    return false;
            } else if(frame[i] != color.g) {
                return false;
            }
        }
    }
    return true;
}

// The patterns traced here fit Up stepping forward and Down stepping back with wrap-around. Up
// goes from Red (1/6) to Green (2), one Down goes back to 1, the next wraps to Checkerboard (6),
// and the last reaches the gamma ramp (5/6), drawn as DisplayPatternColorRamp.
TEST_F(AppsTest, FrontDisplayTestDrawsItsPatternsAndStepsTheBrightness) {
    start(app("front_display_test"));
    auto shows = [&](DisplayPattern pattern) {
        return wait_drawn([&](const uint8_t* front, const uint8_t*) {
            return shows_pattern(GuiDisplayIdFront, pattern, front);
        });
    };
    EXPECT_TRUE(shows(DisplayPatternRed));
    EXPECT_TRUE(wait_text(GuiDisplayIdBack, "1/6 Red\nBrightness 50\n")) << text(GuiDisplayIdBack);
    test::publish_input(InputKeyUp, InputTypeShort, 1);
    EXPECT_TRUE(shows(DisplayPatternGreen));
    test::publish_input(InputKeyDown, InputTypeShort, 2);
    test::publish_input(InputKeyDown, InputTypeShort, 3);
    EXPECT_TRUE(shows(DisplayPatternCheckerboard));
    test::publish_input(InputKeyDown, InputTypeShort, 4);
    EXPECT_TRUE(shows(DisplayPatternColorRamp));
    EXPECT_TRUE(wait_text(GuiDisplayIdBack, "5/6 Gamma ramp\n")) << text(GuiDisplayIdBack);

    FrontDisplaySrv* service = front_display->get();
    // The service holds 255 while the application shows its own starting value of 50. Two Ok
    // presses step that value to 70 in steps of 10, and Start steps it back to 60, which then
    // reaches the service.
    ASSERT_EQ(front_display_get_brightness_setting(service), 255);
    test::publish_input(InputKeyOk, InputTypeShort, 5);
    test::publish_input(InputKeyOk, InputTypeShort, 6);
    ASSERT_TRUE(wait_text(GuiDisplayIdBack, "Brightness 70\n")) << text(GuiDisplayIdBack);
    test::publish_input(InputKeyStart, InputTypeShort, 7);
    EXPECT_TRUE(wait_text(GuiDisplayIdBack, "Brightness 60\n")) << text(GuiDisplayIdBack);
    EXPECT_TRUE(eventually([&] { return front_display_get_brightness_setting(service) == 60; }));
    // Put back as it was.
    test::publish_input(InputKeyBack, InputTypeShort, 8);
    ASSERT_TRUE(ends_within(kPatience));
    // Leaving with Back puts the service's setting back to the 255 read above.
    EXPECT_TRUE(eventually([&] { return front_display_get_brightness_setting(service) == 255; }));
}

TEST_F(AppsTest, BackDisplayTestDrawsItsPatternsOverTheWholePanel) {
    BackDisplaySrv* service = back_display->get();
    const uint8_t before = back_display_get_brightness(service);
    // Automatic brightness means the application's stepping starts from 50, so one Start press
    // gives 40.
    ASSERT_EQ(before, BACK_DISPLAY_BRIGHTNESS_AUTO);  // stepping starts from 50
    start(app("back_display_test"));
    auto shows = [&](DisplayPattern pattern) {
        return wait_drawn([&](const uint8_t*, const uint8_t* back) {
            return shows_pattern(GuiDisplayIdBack, pattern, back);
        });
    };
    // Gray ramp comes first, Up gives Checkerboard, and two Downs land on Black.
    EXPECT_TRUE(shows(DisplayPatternGrayRamp));
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "^Gray ramp\n")) << text(GuiDisplayIdFront);
    test::publish_input(InputKeyUp, InputTypeShort, 1);
    EXPECT_TRUE(shows(DisplayPatternCheckerboard));
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "^Checkerboard\n")) << text(GuiDisplayIdFront);
    test::publish_input(InputKeyDown, InputTypeShort, 2);
    test::publish_input(InputKeyDown, InputTypeShort, 3);
    EXPECT_TRUE(shows(DisplayPatternBlack));
    test::publish_input(InputKeyStart, InputTypeShort, 4);
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "^Black\nBright 40\n$")) << text(GuiDisplayIdFront);
    EXPECT_TRUE(eventually([&] { return back_display_get_brightness(service) == 40; }));
    test::publish_input(InputKeyBack, InputTypeShort, 5);
    ASSERT_TRUE(ends_within(kPatience));
    // Leaving puts back the brightness read before the start, that is automatic.
    EXPECT_TRUE(eventually([&] { return back_display_get_brightness(service) == before; }));
}

TEST_F(AppsTest, AnimationPlayerListsTheCardsAnimationsAndPlaysOne) {
    std::vector<orvo::assets::Picture> frames;
    for(uint8_t i = 0; i < 2; i++) {
        orvo::assets::Picture frame = orvo::assets::picture_make(72, 16);
        for(size_t p = 0; p < frame.rgba.size(); p += 4) {
            // Both frames are red 200 with green 0. Their blue differs (10 and 11), so the two
            // frames are not identical.
            frame.rgba[p] = 200;  // red
            frame.rgba[p + 1] = 0;
            frame.rgba[p + 2] = static_cast<uint8_t>(10 + i);
            frame.rgba[p + 3] = 255;
        }
        frames.push_back(std::move(frame));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(
        orvo::assets::anim_encode(frames, 10, orvo::assets::AnimFormat::RGB888, &bytes, &error))
        << error;
    // The animation is placed two folders deep, and a text file sits beside the folder. The list
    // must show only the .anim file, with its path relative to apps_assets.
    put(area("ext") / "apps_assets" / "test" / "deep" / "red.anim", {bytes.begin(), bytes.end()});
    put(area("ext") / "apps_assets" / "test" / "notes.txt", "not an animation");

    start(app("animation_player"));
    ASSERT_TRUE(wait_text(GuiDisplayIdBack, "^test/deep/red.anim\n$")) << text(GuiDisplayIdBack);
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "^1 anims\n$")) << text(GuiDisplayIdFront);
    test::publish_input(InputKeyOk, InputTypeShort, 1);
    EXPECT_TRUE(wait_drawn([](const uint8_t* front, const uint8_t*) {
        // Byte 2 is the red part of pixel 0, and (72×16−1)×3+2 = 3455 is the red part of the last
        // pixel. Both are 200 while the animation covers the whole panel.
        return front[2] == 200 && front[(72 * 16 - 1) * 3 + 2] == 200;
    }));
    EXPECT_TRUE(wait_text(GuiDisplayIdBack, "Playing\ntest/deep/red.anim\n"))
        << text(GuiDisplayIdBack);
    // Back leaves the animation for the list, a second Back the application.
    test::publish_input(InputKeyBack, InputTypeShort, 2);
    EXPECT_TRUE(wait_text(GuiDisplayIdBack, "^test/deep/red.anim\n$")) << text(GuiDisplayIdBack);
    // Red at pixel 0 is no longer 200 once the animation has left the front panel.
    EXPECT_TRUE(wait_drawn([](const uint8_t* front, const uint8_t*) { return front[2] != 200; }));
    EXPECT_FALSE(ends_within(20ms));
    test::publish_input(InputKeyBack, InputTypeShort, 3);
    EXPECT_TRUE(ends_within(kPatience));
}

TEST_F(AppsTest, SoundPlaysTheChosenFileStopsAndStepsTheVolume) {
    // A second file named tone, but ending in .anim, must stay out of the sound list.
    put(area("ext") / "apps_assets" / "test" / "beep.snd", std::string(64, '\0'));
    put(area("ext") / "apps_assets" / "test" / "a" / "tone.snd", std::string(64, '\0'));
    put(area("ext") / "apps_assets" / "test" / "tone.anim", "not a sound");
    start(app("sound"));
    // The list is expected in path order: test/a/tone.snd before test/beep.snd.
    ASSERT_TRUE(wait_text(GuiDisplayIdBack, "^test/a/tone.snd\ntest/beep.snd\n$"))
        << text(GuiDisplayIdBack);
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "^Stopped\nVol 50%\n$")) << text(GuiDisplayIdFront);
    test::publish_input(InputKeyUp, InputTypeShort, 1);  // the encoder's next item
    test::publish_input(InputKeyOk, InputTypeShort, 2);
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "^Playing\n")) << text(GuiDisplayIdFront);
    EXPECT_EQ(audio->played(), std::vector<std::string>{"/ext/apps_assets/test/beep.snd"});

    test::publish_input(InputKeyStart, InputTypeShort, 3);
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "^Stopped\n")) << text(GuiDisplayIdFront);
    // A stop is queued without waiting: the stand-in counts it a moment later.
    EXPECT_TRUE(eventually([&] { return audio->stops() == 1; }));
    EXPECT_EQ(audio->played().size(), 1u);

    // The volume mode: the list hides and Up and Down change the volume.
    test::publish_input(InputKeyStart, InputTypeLong, 4);
    ASSERT_TRUE(wait_text(GuiDisplayIdBack, "^Volume 50%\n")) << text(GuiDisplayIdBack);
    test::publish_input(InputKeyUp, InputTypeShort, 5);
    test::publish_input(InputKeyUp, InputTypeShort, 6);
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "\nVol 70%\n$")) << text(GuiDisplayIdFront);
    EXPECT_TRUE(eventually([&] { return std::abs(audio->volume() - 0.7f) < 1e-4f; }));
    // Twelve Downs from 70 would go to −50. The volume stops at 0 after seven of them, and the
    // other five leave it there.
    for(uint32_t i = 0; i < 12; i++)
        test::publish_input(InputKeyDown, InputTypeShort, 7 + i);
    EXPECT_TRUE(wait_text(GuiDisplayIdFront, "\nVol 0%\n$")) << text(GuiDisplayIdFront);
    EXPECT_TRUE(eventually([&] { return audio->volume() == 0.0f; }));
    test::publish_input(InputKeyStart, InputTypeLong, 20);
    EXPECT_TRUE(wait_text(GuiDisplayIdBack, "^test/a/tone.snd\ntest/beep.snd\n$"))
        << text(GuiDisplayIdBack);

    test::publish_input(InputKeyBack, InputTypeShort, 21);
    ASSERT_TRUE(ends_within(kPatience));
    // Nothing plays on after the end.
    EXPECT_TRUE(eventually([&] { return audio->stops() == 2; })) << audio->stops();
}

}  // namespace
