// One frame of a real Lottie animation (lottie-web's "adrock": 690 x 913,
// 30 fps, as tools/setup.sh fetches it) rendered by the Lottie service's
// renderer at the size of each display, against clearing and copying a
// frame of the same size. `frame_period_pct` is the render's share of the
// animation's frame period (1000 / fps ms): under 100 % it keeps up.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench_ratio.h"
#include "lottie_picture.h"

namespace {

const lottie::Picture* adrock() {
    static lottie::Picture picture;
    static const bool loaded = [] {
        std::ifstream in(LOTTIE_BENCH_FILE, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return lottie::picture_load(text.str(), picture) == lottie::PictureError::None;
    }();
    return loaded ? &picture : nullptr;
}

void BM_LottieCopyFrame(benchmark::State& state, int32_t width, int32_t height) {
    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<uint32_t> source(pixels, 0xFF336699), frame(pixels);
    for(auto _ : state) {
        std::memset(frame.data(), 0, pixels * sizeof(uint32_t));
        std::memcpy(frame.data(), source.data(), pixels * sizeof(uint32_t));
        benchmark::DoNotOptimize(frame.data());
    }
}

void BM_LottieRender(benchmark::State& state, int32_t width, int32_t height) {
    const lottie::Picture* picture = adrock();
    if(!picture) {
        state.SkipWithError("adrock.json not fetched: run tools/setup.sh");
        return;
    }
    lottie::CanvasSize size{};
    if(lottie::picture_canvas_size(*picture, static_cast<uint16_t>(width),
                                   static_cast<uint16_t>(height),
                                   size) != lottie::PictureError::None) {
        state.SkipWithError("no canvas");
        return;
    }
    std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
    size_t index = 0;
    const auto start = std::chrono::steady_clock::now();
    for(auto _ : state) {
        lottie::picture_render(*picture, index, frame.data(), size);
        benchmark::DoNotOptimize(frame.data());
        index = (index + 1) % picture->total_frames;
    }
    const double per_frame_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count() /
        static_cast<double>(state.iterations());
    state.counters["frame_period_pct"] = per_frame_ms / (1000.0 / picture->fps) * 100.0;
    state.counters["canvas_pixels"] = static_cast<double>(size.width) * size.height;
}

// One function a size, so that the ratios can name them.
void BM_LottieCopyFront(benchmark::State& state) {
    BM_LottieCopyFrame(state, 72, 16);
}
void BM_LottieRenderFront(benchmark::State& state) {
    BM_LottieRender(state, 72, 16);
}
void BM_LottieCopyBack(benchmark::State& state) {
    BM_LottieCopyFrame(state, 160, 80);
}
void BM_LottieRenderBack(benchmark::State& state) {
    BM_LottieRender(state, 160, 80);
}

}  // namespace

BENCHMARK(BM_LottieCopyFront);
BENCHMARK(BM_LottieRenderFront)->UseRealTime();
BENCHMARK(BM_LottieCopyBack);
BENCHMARK(BM_LottieRenderBack)->UseRealTime();

ORVO_BENCH_RATIO("Lottie frame (adrock, 30 fps)",
                 "render fitted to 72 x 16 / clear + copy of a 72 x 16 frame",
                 BM_LottieRenderFront,
                 BM_LottieCopyFront);
ORVO_BENCH_RATIO("Lottie frame (adrock, 30 fps)",
                 "render fitted to 160 x 80 / clear + copy of a 160 x 80 frame",
                 BM_LottieRenderBack,
                 BM_LottieCopyBack);
