// One frame of a 72 x 16 RGB888 animation on its way to the front display:
// the animated image's frame step (seek, a 3456-byte read through the
// storage service, invalidation) plus LVGL's redraw and the flush to the
// front display service, against a plain read of the same bytes from the
// host file. `frame_period_pct` is the share of the 60 fps frame period the
// firmware's assets play at. The memory an animated image holds is reported
// too: the heap it takes once loaded, next to the one frame it keeps.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_file.h"
#include "bench_card.h"
#include "bench_ratio.h"
#include "gui_world.h"
#include "services/gui/modules/anim_image.h"
#include "tovi/core/memmgr.h"

namespace {

constexpr uint32_t kFrames = 60;
constexpr uint32_t kWidth = 72, kHeight = 16;
constexpr uint32_t kFrameBytes = kWidth * kHeight * 3;
constexpr double kFramePeriodNs = 1e9 / 60;
constexpr const char* kCardPath = "/ext/apps_assets/bench/frames_72x16.anim";

// The animation on the card, written once: each frame its own colours.
void put_animation() {
    static bool written = false;
    if(written) return;
    std::vector<orvo::assets::Picture> frames;
    for(uint32_t f = 0; f < kFrames; f++) {
        orvo::assets::Picture frame = orvo::assets::picture_make(kWidth, kHeight);
        for(size_t i = 0; i < frame.rgba.size(); i += 4) {
            frame.rgba[i] = static_cast<uint8_t>(f * 4 + i);
            frame.rgba[i + 1] = static_cast<uint8_t>(i / 3);
            frame.rgba[i + 2] = static_cast<uint8_t>(255 - f);
            frame.rgba[i + 3] = 255;
        }
        frames.push_back(std::move(frame));
    }
    std::vector<uint8_t> anim;
    std::string error;
    orvo::assets::anim_encode(frames, 60, orvo::assets::AnimFormat::RGB888, &anim, &error);
    const std::string path = bench::card().host_path("apps_assets/bench/frames_72x16.anim");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    orvo::assets::file_write(path, anim, &error);
    written = true;
}

void BM_AnimFrameReadFromHostFile(benchmark::State& state) {
    put_animation();
    const std::string path = bench::card().host_path("apps_assets/bench/frames_72x16.anim");
    const int fd = open(path.c_str(), O_RDONLY);
    std::vector<uint8_t> frame(kFrameBytes);
    uint32_t index = 0;
    for(auto _ : state) {
        benchmark::DoNotOptimize(pread(fd, frame.data(), kFrameBytes, 28 + index * kFrameBytes));
        index = (index + 1) % kFrames;
    }
    close(fd);
}

void BM_AnimFrameStepAndDraw(benchmark::State& state) {
    put_animation();
    bench::GuiWorld& w = bench::gui_world();
    lv_display_t* display = w.gui->displays[GuiDisplayIdFront].lv_display;
    gui_lock(w.gui);
    const size_t free_before = memmgr_get_free_heap();
    AnimImage* anim = anim_image_alloc(
        gui_layer_get_root_widget(gui_get_layer(w.gui, GuiLayerIdMain), GuiDisplayIdFront));
    const bool loaded = anim_image_set_source(anim, kCardPath);
    anim_image_stop(anim);
    const size_t held = free_before - memmgr_get_free_heap();
    gui_unlock(w.gui);
    if(!loaded) {
        state.SkipWithError("the animation did not load");
        return;
    }
    uint32_t index = 0;
    const auto start = std::chrono::steady_clock::now();
    for(auto _ : state) {
        gui_lock(w.gui);
        // A one-frame range shows that frame at once; then LVGL draws it
        // and flushes the frame to the display service.
        anim_image_set_range(anim, index, index, false, false);
        lv_refr_now(display);
        gui_unlock(w.gui);
        index = (index + 1) % kFrames;
    }
    const double per_frame_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["frame_period_pct"] = per_frame_ns / kFramePeriodNs * 100.0;
    state.counters["heap_bytes"] = static_cast<double>(held);
    state.counters["frame_bytes"] = kFrameBytes;
    gui_lock(w.gui);
    anim_image_free(anim);
    gui_unlock(w.gui);
}

}  // namespace

BENCHMARK(BM_AnimFrameReadFromHostFile);
BENCHMARK(BM_AnimFrameStepAndDraw)->UseRealTime();

ORVO_BENCH_RATIO("Animation frame (72 x 16 RGB888)",
                 "step + draw + flush / plain read of the frame",
                 BM_AnimFrameStepAndDraw,
                 BM_AnimFrameReadFromHostFile);
