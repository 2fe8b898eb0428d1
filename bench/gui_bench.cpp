// The GUI service's cost in CPU: a still picture on both displays against an
// animation that makes LVGL redraw both at every 8 ms render tick, with the
// real display services sending the frames to the LED chain and panel
// models. Each iteration is one second of wall time; the time reported is
// the CPU time of the firmware's threads in it (the GUI and both display
// services), and `core_pct` the share of one core; the baseline is a thread
// that only wakes at every tick and copies both frames. `process_core_pct`
// adds the simulated world: the buses, the DMA and the chip models decoding
// every frame.

#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bench_ratio.h"
#include "gui_world.h"
#include "services/gui/gui_i.h"

namespace {

constexpr auto kWindow = std::chrono::seconds(1);

using bench::gui_world;
using bench::GuiWorld;

double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void measure(benchmark::State& state, GuiWorld& w) {
    double firmware_total = 0;
    double process_total = 0;
    unsigned redraws_before = w.redraws;
    for(auto _ : state) {
        const double firmware_before = w.firmware_cpu_seconds();
        const double process_before = process_cpu_seconds();
        std::this_thread::sleep_for(kWindow);
        const double firmware = w.firmware_cpu_seconds() - firmware_before;
        state.SetIterationTime(firmware);
        firmware_total += firmware;
        process_total += process_cpu_seconds() - process_before;
    }
    const double wall =
        std::chrono::duration<double>(kWindow).count() * static_cast<double>(state.iterations());
    state.counters["core_pct"] = firmware_total / wall * 100.0;
    state.counters["process_core_pct"] = process_total / wall * 100.0;
    state.counters["redraws_per_s"] = (w.redraws - redraws_before) / wall;
}

void count_redraw(lv_event_t* e) {
    static_cast<GuiWorld*>(lv_event_get_user_data(e))->redraws++;
}

// One widget on each display, its background moving to and fro for ever.
struct Animation {
    GuiWorld& w;
    Widget* widgets[GuiDisplayIdMax] = {};

    explicit Animation(GuiWorld& world) : w(world) {
        gui_lock(w.gui);
        for(uint8_t id = 0; id < GuiDisplayIdMax; id++) {
            auto display = static_cast<GuiDisplayId>(id);
            Widget* widget = widget_alloc(
                gui_layer_get_root_widget(gui_get_layer(w.gui, GuiLayerIdMain), display));
            widget_set_width(widget, 12);
            widget_set_height(widget, 12);
            widget_set_background_color(widget, Color{0xFF, 0x80, 0x40}, 1.0f);
            lv_anim_t anim;
            lv_anim_init(&anim);
            lv_anim_set_var(&anim, &widget->obj);
            lv_anim_set_values(&anim, 0, id == GuiDisplayIdFront ? 60 : 130);
            lv_anim_set_duration(&anim, 700);
            lv_anim_set_playback_duration(&anim, 700);
            lv_anim_set_repeat_count(&anim, LV_ANIM_REPEAT_INFINITE);
            lv_anim_set_exec_cb(
                &anim, [](void* obj, int32_t x) { lv_obj_set_x(static_cast<lv_obj_t*>(obj), x); });
            lv_anim_start(&anim);
            widgets[id] = widget;
        }
        gui_unlock(w.gui);
    }
    ~Animation() {
        gui_lock(w.gui);
        for(Widget* widget : widgets) {
            lv_anim_delete(&widget->obj, nullptr);
            widget_free(widget);
        }
        gui_unlock(w.gui);
    }
};

void listen_to_redraws(GuiWorld& w) {
    static bool listening = false;
    if(listening) return;
    listening = true;
    gui_lock(w.gui);
    for(GuiDisplay& display : w.gui->displays)
        lv_display_add_event_cb(display.lv_display, count_redraw, LV_EVENT_REFR_READY, &w);
    gui_unlock(w.gui);
}

void BM_GuiStillPicture(benchmark::State& state) {
    GuiWorld& w = gui_world();
    listen_to_redraws(w);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the first frames settle
    measure(state, w);
}

void BM_GuiAnimationOnBothDisplays(benchmark::State& state) {
    GuiWorld& w = gui_world();
    listen_to_redraws(w);
    Animation animation(w);
    measure(state, w);
}

// The baseline: a host thread that only wakes at every 8 ms tick and copies
// both frames, the least any redraw at that rate costs.
void BM_FramesCopiedAtEveryTick(benchmark::State& state) {
    std::vector<uint8_t> front(72 * 16 * 3, 0x55), back(160 * 80, 0xAA);
    std::vector<uint8_t> front_copy(front.size()), back_copy(back.size());
    double cpu_total = 0;
    for(auto _ : state) {
        std::thread ticker([&] {
            timespec start{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
            auto next = std::chrono::steady_clock::now();
            const auto end = next + kWindow;
            while(next < end) {
                next += std::chrono::milliseconds(8);
                std::this_thread::sleep_until(next);
                std::memcpy(front_copy.data(), front.data(), front.size());
                std::memcpy(back_copy.data(), back.data(), back.size());
                benchmark::ClobberMemory();
            }
            timespec stop{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &stop);
            const double cpu = static_cast<double>(stop.tv_sec - start.tv_sec) +
                               static_cast<double>(stop.tv_nsec - start.tv_nsec) * 1e-9;
            state.SetIterationTime(cpu);
            cpu_total += cpu;
        });
        ticker.join();
    }
    state.counters["core_pct"] =
        cpu_total / (std::chrono::duration<double>(kWindow).count() * state.iterations()) * 100.0;
}

}  // namespace

BENCHMARK(BM_FramesCopiedAtEveryTick)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuiStillPicture)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuiAnimationOnBothDisplays)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

ORVO_BENCH_RATIO("GUI on both displays (CPU per second of wall time)",
                 "animation redrawn at every tick / tick + frame copy",
                 BM_GuiAnimationOnBothDisplays,
                 BM_FramesCopiedAtEveryTick);
