// The animated image on the real GUI service: checks of the file before
// anything plays, the frame rate on a fast clock, ranges, queued ranges,
// rewinding and pausing, one frame in memory, and the stops on misuse.
// Each frame of a test file has its own blue level (frame i: blue i + 1), so
// the front frame buffer tells which frame the display shows.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "anim_file.h"
#include "gui_fixture.h"
#include "host_kernel.h"
#include "services/gui/modules/anim_image.h"
#include "services/gui/modules/load_error_image.h"
#include "test_runtime.h"

namespace {

using namespace std::chrono_literals;
using orvo::assets::AnimFormat;
using orvo::assets::Picture;

// Every test loads the widget from this device path; put_anim stores a file there by mapping the
// path, relative to /ext, under the fixture's ext area.
constexpr const char* kPath = "/ext/apps_assets/test/anim.anim";
// Fast enough for quick tests, slow enough for the sanitizers.
constexpr double kClockScale = 5.0;

// Builds an encoded animation whose frame i has blue level i + 1 (frame 0 gives 1, frame 11 gives
// 12), so a display byte minus one names the frame. The level is a uint8_t, so frame counts stay
// well under 256. A failed encode is recorded as a test failure with the encoder's message, and
// whatever bytes were produced are still returned.
std::string make_anim(uint32_t frames,
                      uint32_t width,
                      uint32_t height,
                      uint32_t fps,
                      AnimFormat format = AnimFormat::RGB888) {
    std::vector<Picture> pictures;
    for(uint32_t i = 0; i < frames; i++) {
        Picture frame = orvo::assets::picture_make(width, height);
        // Pixels are RGBA, four bytes each, so p steps over whole pixels.
        for(size_t p = 0; p < frame.rgba.size(); p += 4) {
            const auto level = static_cast<uint8_t>(i + 1);
            // For L8 the red and green channels take the level too, so the picture is gray; the
            // encoder refuses L8 for a picture that is not gray.
            const bool gray = format == AnimFormat::L8;
            frame.rgba[p] = gray ? level : 9;
            frame.rgba[p + 1] = gray ? level : 3;
            frame.rgba[p + 2] = level;
            frame.rgba[p + 3] = 255;
        }
        pictures.push_back(std::move(frame));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(orvo::assets::anim_encode(pictures, fps, format, &bytes, &error)) << error;
    return {bytes.begin(), bytes.end()};
}

// Writes four bytes in host byte order with no bounds check, so offset + 4 must lie within the
// file; the tests use it only on the 28-byte header.
void set_u32(std::string* file, size_t offset, uint32_t value) {
    std::memcpy(file->data() + offset, &value, 4);
}

// The frames the front display showed, in order, each once per change, and
// the tick when it first showed.
struct FrameLog {
    // Frame indices decoded from the display's first byte, one entry per change of frame.
    std::vector<int> frames;
    // Runs parallel to frames: the firmware tick at which each entry was first drawn.
    std::vector<uint32_t> ticks;

    // Leaves a single entry, so the next different frame lands at index 1 and a redraw of `frame`
    // is not logged again.
    void restart_from(int frame) {
        frames.assign(1, frame);
        ticks.assign(1, lv_tick_get());
    }

    // Runs on each LV_EVENT_REFR_READY of the front display with the fixture's log as user data.
    // It reads the first byte of the active buffer and skips repeats, so the log records changes
    // rather than redraws.
    static void on_refresh(lv_event_t* event) {
        auto* log = static_cast<FrameLog*>(lv_event_get_user_data(event));
        auto* display = static_cast<lv_display_t*>(lv_event_get_current_target(event));
        const int frame = lv_display_get_buf_active(display)->data[0] - 1;  // blue
        if(!log->frames.empty() && log->frames.back() == frame) return;
        log->frames.push_back(frame);
        log->ticks.push_back(lv_tick_get());
    }
};

class AnimImageTest : public test::GuiTest {
protected:
    // GuiTest::SetUp must run first so the GUI and its displays exist before the callback is
    // attached; `log` is a fixture member, so it outlives the registration.
    void SetUp() override {
        GuiTest::SetUp();
        locked([&] {
            lv_display_add_event_cb(gui->displays[GuiDisplayIdFront].lv_display,
                                    FrameLog::on_refresh, LV_EVENT_REFR_READY, &log);
        });
        // With the firmware clock running five times faster, a 100 ms wait in ticks takes about 20
        // ms of real time.
        host_clock_set_scale(kClockScale);
    }

    void TearDown() override {
        // The scale is put back before the base teardown, so later suites start on a normal clock.
        host_clock_set_scale(1.0);
        GuiTest::TearDown();
    }

    void put_anim(const std::string& content, const char* path = kPath) {
        // For example, kPath becomes area("ext") / "apps_assets/test/anim.anim".
        put(area("ext") / std::filesystem::path(path).lexically_relative("/ext"), content);
    }

    // A widget at the front's top left playing `kPath`.
    AnimImage* play(const std::function<void(AnimImage*)>& setup = nullptr) {
        AnimImage* anim = nullptr;
        locked([&] {
            anim = anim_image_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
            EXPECT_TRUE(anim_image_set_source(anim, kPath));
            if(setup) setup(anim);
            // Clearing inside the same locked block as setup means the log holds only draws made
            // after the widget was fully configured.
            log.frames.clear();
            log.ticks.clear();
        });
        return anim;
    }

    // Polls `done` under the GUI lock.
    bool wait_for(const std::function<bool()>& done) {
        // The deadline is in real time, not in scaled ticks, so a stuck wait ends after 20 s and
        // returns false.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for(;;) {
            bool result = false;
            // `done` runs under the GUI lock, so it can read the log without racing on_refresh.
            locked([&] { result = done(); });
            if(result) return true;
            if(std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
    }

    bool wait_frames(size_t count) {
        // Counts changes of frame, not redraws, because the log drops repeats.
        return wait_for([&] { return log.frames.size() >= count; });
    }

    // Lets `ms` milliseconds of the firmware's clock pass.
    void let_pass(uint32_t ms) {
        uint32_t start = 0;
        // The start tick is read under the lock, and the wait then compares the elapsed firmware
        // ticks, so unsigned wraparound of the tick still yields the right difference.
        locked([&] { start = lv_tick_get(); });
        wait_for([&] { return lv_tick_get() - start >= ms; });
    }

    FrameLog log;
};

TEST_F(AnimImageTest, FileChecksRefuseEveryFaultAndShowThePlaceholder) {
    // The file is 28 + 10 * 72 * 16 * 3 = 34588 bytes: a 28-byte header plus ten 3456-byte RGB888
    // frames.
    const std::string good = make_anim(10, 72, 16, 25);
    ASSERT_EQ(good.size(), 34588u);
    // Each case damages a copy of the good file, or writes nothing at all, and lists the log lines
    // that must appear.
    struct Case {
        const char* name;
        std::function<void(std::string*)> damage;  // null: no file at all
        bool loads;
        std::vector<std::string> lines;
    };
    // The fps limit is inclusive (100 loads, 101 is refused). The file size must match the header
    // exactly, one byte either way is refused. A header cut to 27 bytes fails at reading, before
    // any check runs.
    const std::vector<Case> cases = {
        {"intact", [](std::string*) {}, true, {}},
        {"fps 100", [](std::string* f) { set_u32(f, 8, 100); }, true, {}},
        {"one byte more",
         [](std::string* f) { f->push_back('\0'); },
         false,
         {"Frames: 10, BPP: 3, Width: 72, Height: 16",
          "Incorrect file size: 34589. Expected size: 34588", "Corrupt or invalid file"}},
        {"one byte less",
         [](std::string* f) { f->pop_back(); },
         false,
         {"Frames: 10, BPP: 3, Width: 72, Height: 16",
          "Incorrect file size: 34587. Expected size: 34588", "Corrupt or invalid file"}},
        {"magic",
         [](std::string* f) { set_u32(f, 0, 104); },
         false,
         {"Invalid magic num: 104", "Corrupt or invalid file"}},
        {"version",
         [](std::string* f) { set_u32(f, 4, 1); },
         false,
         {"Invalid  format version: 1", "Corrupt or invalid file"}},
        {"fps 101",
         [](std::string* f) { set_u32(f, 8, 101); },
         false,
         {"Unsupported fps: 101. Must be less than 100", "Corrupt or invalid file"}},
        {"bytes per pixel",
         [](std::string* f) { set_u32(f, 12, 2); },
         false,
         {"Unsupported bytes per pixel: 2. Must be 3 (RGB888) or 1 (L8)",
          "Corrupt or invalid file"}},
        {"sizes that overflow",
         [](std::string* f) {
             // Fills the three header words at 16, 20 and 24 with their largest value; the product
             // of the sizes overflows, and the check must still refuse the file and not accept a
             // wrapped size.
             set_u32(f, 16, 0xFFFFFFFF);
             set_u32(f, 20, 0xFFFFFFFF);
             set_u32(f, 24, 0xFFFFFFFF);
         },
         false,
         {"Incorrect file size: 34588", "Corrupt or invalid file"}},
        {"no frames",
         [](std::string* f) {
             // Keeps only the 28-byte header and zeroes the word at offset 24, the frame count, so
             // the file size agrees with the header but nothing can play.
             f->resize(28);
             set_u32(f, 24, 0);
         },
         false,
         {"Empty animation", "Corrupt or invalid file"}},
        {"short header",
         [](std::string* f) { f->resize(27); },
         false,
         {"Failed to read file header"}},
        {"missing", nullptr, false, {"Failed to open file /ext/apps_assets/test/anim.anim"}},
    };

    AnimImage* anim = nullptr;
    // One widget serves every case, so a refused file must also undo whatever an earlier case
    // loaded.
    locked([&] { anim = anim_image_alloc(root(GuiLayerIdMain, GuiDisplayIdFront)); });
    for(const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first gives the "missing" case no file and every other case a freshly
        // written one.
        std::filesystem::remove(area("ext") / "apps_assets/test/anim.anim");
        if(c.damage) {
            std::string file = good;
            c.damage(&file);
            put_anim(file);
        }
        // The capture is scoped to this case, so each case's lines are searched only in its own
        // log output.
        test::LogCapture capture;
        // Starting from the opposite of the expected value means a result that was never assigned
        // fails the check.
        bool loaded = !c.loads;
        locked([&] {
            loaded = anim_image_set_source(anim, kPath);
            // Nothing plays until a file is loaded.
            anim_image_set_range(anim, 1, 2, true, false);
            anim_image_start(anim);
        });
        EXPECT_EQ(loaded, c.loads);
        const std::string text = capture.text();
        for(const std::string& line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << " in:\n" << text;
        if(c.loads) {
            // A file that loads must log no error-level line.
            EXPECT_EQ(text.find("[E]"), std::string::npos) << text;
            continue;
        }
        // A single expected line marks a failure to open or read the file; those failures end
        // before the checks run, so no "Corrupt" line may appear.
        if(c.lines.size() == 1) {
            EXPECT_EQ(text.find("Corrupt or invalid file"), std::string::npos);
        }
        locked([&] {
            EXPECT_FALSE(anim->is_loaded);
            // The timer stays paused even though start was called, because no file is loaded.
            EXPECT_TRUE(lv_timer_get_paused(anim->timer));
            EXPECT_EQ(lv_canvas_get_buf(anim->canvas), I_load_error_9x9.data);
        });
    }
    // The placeholder's magenta top row and transparent inside.
    EXPECT_TRUE(wait_drawn([](const uint8_t* front, const uint8_t*) {
        // The front buffer holds three bytes per pixel. Pixels 0 and 8 are the ends of the 9-pixel
        // top row, and pixel 73 is one row down and one column in when a front row is 72 pixels
        // wide.
        const uint8_t magenta[] = {0xFF, 0x00, 0xFF};
        return std::memcmp(front, magenta, 3) == 0 && std::memcmp(front + 8 * 3, magenta, 3) == 0 &&
               std::memcmp(front + (72 + 1) * 3, magenta, 3) != 0;
    }));
}

TEST_F(AnimImageTest, FramesAdvanceAtTheFilesRate) {
    // Steps land on render ticks (8 ms), and the draws that show them come
    // up to a tick or two later: the mean over 20 frames shows the period.
    // A loaded host (a sanitizer build beside other suites) delays draws
    // further; the bound stays below twice the period, which a frame
    // skipped at every step would give.
    struct Case {
        uint32_t fps;
        // The mean time per frame, in firmware ticks, so the clock scale does not change the
        // bounds.
        double min_ms;  // mean time per frame
        double max_ms;
    };
    // At 25 fps the period is 40 ms, and the upper bound of 75 stays below twice that, 80. With
    // fps 0 the frames only need to change, at most 30 ms apart on average.
    for(const Case c : {Case{25, 39, 75}, Case{0, 0, 30}}) {
        SCOPED_TRACE(c.fps);
        put_anim(make_anim(12, 72, 16, c.fps));
        AnimImage* anim = play();
        ASSERT_TRUE(wait_frames(22));
        locked([&] {
            // Twenty intervals from ticks[1] to ticks[21]; entry 0 is the first draw after setup,
            // which need not fall on a step.
            const double mean = (log.ticks[21] - log.ticks[1]) / 20.0;
            EXPECT_GE(mean, c.min_ms);
            EXPECT_LE(mean, c.max_ms);
            // Without a rate a frame may pass between two draws.
            for(size_t i = 1; i < 22 && c.fps != 0; i++)
                EXPECT_EQ(log.frames[i], (log.frames[i - 1] + 1) % 12);
            // The widget is freed inside the loop, under the lock, before the next case rewrites
            // the file.
            anim_image_free(anim);
        });
    }
}

TEST_F(AnimImageTest, RangesPlayTheirFramesInOrder) {
    struct Case {
        const char* name;
        uint32_t frames;
        std::function<void(AnimImage*)> setup;
        std::vector<int> shown;
        bool stops;  // at the last frame of `shown`
    };
    const std::vector<Case> cases = {
        {"once",
         12,
         [](AnimImage* a) { anim_image_set_range(a, 5, 9, false, false); },
         {5, 6, 7, 8, 9},
         true},
        {"beyond the end",
         120,
         [](AnimImage* a) { anim_image_set_range(a, 200, 300, false, false); },
         {119},
         true},
        {"queued loop",
         8,
         [](AnimImage* a) {
             // Loops 0 to 3 until its pass ends, then the queued range 4 to 7 takes over and loops
             // on its own.
             anim_image_set_range(a, 0, 3, true, false);
             // The last argument queues this range behind the current one instead of replacing it.
             anim_image_set_range(a, 4, 7, true, true);
         },
         {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7},
         false},
        {"queued once",
         8,
         [](AnimImage* a) {
             // Neither range loops, so 0 and 1 play once, then 4 and 5 play once, and the timer
             // pauses on 5.
             anim_image_set_range(a, 0, 1, false, false);
             anim_image_set_range(a, 4, 5, false, true);
         },
         {0, 1, 4, 5},
         true},
        {"loop turned off",
         8,
         [](AnimImage* a) {
             // The loop flag can be cleared after the range is set: 2 to 4 then plays once and
             // stops on 4.
             anim_image_set_range(a, 2, 4, true, false);
             anim_image_set_loop(a, false);
         },
         {2, 3, 4},
         true},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tiny 8 x 2 frames at 50 fps, one step every 20 ms; 120 frames still fit the blue level
        // in one byte.
        put_anim(make_anim(c.frames, 8, 2, 50));
        AnimImage* anim = play(c.setup);
        if(c.stops) {
            ASSERT_TRUE(wait_for([&] {
                // The stop is confirmed both by the paused timer and by the display showing the
                // expected last frame.
                return lv_timer_get_paused(anim->timer) && !log.frames.empty() &&
                       log.frames.back() == c.shown.back();
            }));
            // A further 100 ms proves that nothing more is drawn after the stop, before the whole
            // log is compared.
            let_pass(100);
            locked([&] { EXPECT_EQ(log.frames, c.shown); });
        } else {
            ASSERT_TRUE(wait_frames(c.shown.size()));
            locked([&] {
                // A looping range never ends, so only the first frames are compared.
                EXPECT_EQ(std::vector<int>(log.frames.begin(), log.frames.begin() + c.shown.size()),
                          c.shown);
            });
        }
        locked([&] { anim_image_free(anim); });
    }
}

TEST_F(AnimImageTest, StopAndStartKeepThePositionAndRewindGoesBackToTheRangeStart) {
    put_anim(make_anim(12, 8, 2, 50));
    // A looping range from 2 to 9, so the frame after 9 is 2.
    AnimImage* anim = play([](AnimImage* a) { anim_image_set_range(a, 2, 9, true, false); });
    ASSERT_TRUE(wait_frames(3));

    int stopped_at = -1;
    locked([&] {
        anim_image_stop(anim);
        // The widget's own buffer already holds the frame it stopped on, even if the display has
        // not drawn it yet, hence the wait that follows.
        stopped_at = anim->canvas_buf[0] - 1;
    });
    ASSERT_TRUE(wait_for([&] { return log.frames.back() == stopped_at; }));
    locked([&] { log.restart_from(stopped_at); });
    // In 200 ms a running animation at 50 fps would step about ten times, so a single entry proves
    // the stop held.
    let_pass(200);
    locked([&] {
        EXPECT_EQ(log.frames, std::vector<int>{stopped_at});
        anim_image_start(anim);
    });
    ASSERT_TRUE(wait_frames(2));
    // Playback resumes right after the stop position, wrapping from 9 to 2.
    locked([&] { EXPECT_EQ(log.frames[1], stopped_at == 9 ? 2 : stopped_at + 1); });

    // A queued range is dropped: the current one plays again from its start.
    locked([&] {
        anim_image_set_range(anim, 10, 11, true, true);
        anim_image_rewind(anim);
        // Entry 0 is whatever the canvas held at the rewind, so the comparison below starts at
        // entry 1.
        log.restart_from(anim->canvas_buf[0] - 1);
    });
    ASSERT_TRUE(wait_frames(10));
    locked([&] {
        // No frame 10 or 11 appears, which shows the queued range was dropped.
        EXPECT_EQ(std::vector<int>(log.frames.begin() + 1, log.frames.begin() + 10),
                  (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 2}));
    });
}

TEST_F(AnimImageTest, OnlyOneFrameIsInMemoryInTheFilesFormat) {
    put_anim(make_anim(10, 72, 16, 25));
    put_anim(make_anim(6, 32, 8, 25, AnimFormat::L8), "/ext/apps_assets/test/gray.anim");
    locked([&] {
        // The back display is used so the L8 frames can be checked on a panel drawn one byte per
        // pixel.
        AnimImage* anim = anim_image_alloc(root(GuiLayerIdMain, GuiDisplayIdBack));
        ASSERT_TRUE(anim_image_set_source(anim, kPath));
        const lv_draw_buf_t* buf = lv_canvas_get_draw_buf(anim->canvas);
        // One RGB888 frame: 72 * 16 * 3 = 3456 bytes.
        EXPECT_EQ(anim->frame_size, 72u * 16 * 3);
        // The canvas draws straight from the widget's buffer, and its size equals one frame, so no
        // more than a single frame is held.
        EXPECT_EQ(buf->data, anim->canvas_buf);
        EXPECT_EQ(buf->data_size, anim->frame_size);
        EXPECT_EQ(buf->header.cf, LV_COLOR_FORMAT_RGB888);

        // Loading a second file swaps both the buffer size and the colour format: 32 * 8 = 256
        // bytes of L8.
        ASSERT_TRUE(anim_image_set_source(anim, "/ext/apps_assets/test/gray.anim"));
        buf = lv_canvas_get_draw_buf(anim->canvas);
        EXPECT_EQ(anim->frame_size, 32u * 8);
        EXPECT_EQ(anim->frame_count, 6u);
        EXPECT_EQ(anim->frame_rate, 25u);
        EXPECT_EQ(buf->data, anim->canvas_buf);
        EXPECT_EQ(buf->data_size, anim->frame_size);
        EXPECT_EQ(buf->header.cf, LV_COLOR_FORMAT_L8);
    });
    // Gray frames on the back panel: frame i has level i + 1.
    EXPECT_TRUE(wait_drawn([](const uint8_t*, const uint8_t* back) {
        // With one byte per pixel, back[31] is the right end of the 32-pixel top row, and it must
        // match the level at the left end.
        return back[0] >= 1 && back[0] <= 6 && back[31] == back[0];
    }));
}

TEST_F(AnimImageTest, AFileCutWhilePlayingIsLoggedAndRetried) {
    put_anim(make_anim(12, 8, 2, 50));
    test::LogCapture capture;
    // Stopping in setup keeps the widget from stepping before the file is cut.
    AnimImage* anim = play([](AnimImage* a) { anim_image_stop(a); });
    // Frames 0 to 2 are left.
    std::filesystem::resize_file(area("ext") / "apps_assets/test/anim.anim", 28 + 16 * 3 * 3);
    locked([&] { anim_image_start(anim); });
    ASSERT_TRUE(wait_for([&] {
        return capture.text().find("Failed to read a frame from file") != std::string::npos;
    }));
    let_pass(100);
    locked([&] {
        // The timer keeps running after a failed read rather than pausing, so the read is tried
        // again.
        EXPECT_FALSE(lv_timer_get_paused(anim->timer));
        // It waits at the first missing frame.
        EXPECT_EQ(anim->current_idx, 3u);
    });
}

using AnimImageDeathTest = AnimImageTest;

TEST_F(AnimImageDeathTest, MisuseStopsTheSystem) {
    // Four frames, so setting the source succeeds in the last case and the reversed range is the
    // only misuse.
    put_anim(make_anim(4, 8, 2, 10));
    EXPECT_CRASH(anim_image_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     anim_image_set_source(
                         anim_image_alloc(root(GuiLayerIdMain, GuiDisplayIdFront)), nullptr);
                 }),
                 "tovi_check failed");
    EXPECT_CRASH(anim_image_set_source(nullptr, kPath), "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     AnimImage* anim = anim_image_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
                     anim_image_set_source(anim, kPath);
                     // A range whose start lies after its end must stop the system rather than
                     // play.
                     anim_image_set_range(anim, 3, 2, false, false);
                 }),
                 "tovi_check failed");
}

}  // namespace
