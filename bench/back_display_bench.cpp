// The back display's frame on its way to the panel: the 8-bit to 4-bit
// packing that runs in the drawing thread, and packing plus the transfer to
// the panel model, against a plain copy of the same 160 x 80 frame.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "back_panel.h"
#include "bench_ratio.h"
#include "host_kernel.h"
#include "services/back_display/back_display_frame.h"
#include "ssd1320.h"
#include "tovi_hal_spi.h"

namespace {

constexpr size_t kPixels = SSD1320_WIDTH * SSD1320_HEIGHT;

std::vector<uint8_t> gray_frame() {
    std::vector<uint8_t> frame(kPixels);
    for(size_t i = 0; i < kPixels; i++)
        frame[i] = static_cast<uint8_t>(i * 29 + i / 160);
    return frame;
}

void BM_BackFrameCopy(benchmark::State& state) {
    std::vector<uint8_t> gray = gray_frame();
    std::vector<uint8_t> copy(kPixels);
    for(auto _ : state) {
        std::memcpy(copy.data(), gray.data(), kPixels);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

void BM_BackFramePack(benchmark::State& state) {
    std::vector<uint8_t> gray = gray_frame();
    std::vector<uint8_t> panel(SSD1320_FRAME_SIZE);
    for(auto _ : state) {
        back_display_pack_frame(gray.data(), panel.data());
        benchmark::DoNotOptimize(panel.data());
        benchmark::ClobberMemory();
    }
}

// The bus's wire time (5.1 ms a frame at 10 MHz) is scaled away with the
// clock at its fastest; what is left is the driver, the bus layer and the
// model's decoding.
void BM_BackFramePackAndSend(benchmark::State& state) {
    tovi_hal_spi_config_init_early();
    std::shared_ptr<sim::Ssd1320Model> model =
        sim::back_panel_attach(sim::BackPanelFrameSignal::Manual);
    double scale = host_clock_get_scale();
    host_clock_set_scale(1000);
    std::vector<uint8_t> gray = gray_frame();
    std::vector<uint8_t> panel(SSD1320_FRAME_SIZE);
    for(auto _ : state) {
        back_display_pack_frame(gray.data(), panel.data());
        ssd1320_draw(panel.data());
    }
    host_clock_set_scale(scale);
    sim::back_panel_detach();
}

}  // namespace

BENCHMARK(BM_BackFrameCopy);
BENCHMARK(BM_BackFramePack);
BENCHMARK(BM_BackFramePackAndSend)->UseRealTime();

ORVO_BENCH_RATIO("Back display frame (160 x 80)",
                 "4-bit packing / plain copy",
                 BM_BackFramePack,
                 BM_BackFrameCopy);
ORVO_BENCH_RATIO("Back display frame (160 x 80)",
                 "packing + transfer to panel / plain copy",
                 BM_BackFramePackAndSend,
                 BM_BackFrameCopy);
