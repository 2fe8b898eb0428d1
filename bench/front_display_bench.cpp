// The front display's frame encoding (gamma look-up, slot order and word
// interleaving into the chain's 13824-byte stream) against a plain copy of
// the same 13824 bytes, and against the hardware's frame period: the
// stream takes 2.8 ms on the wire, so encoding must take a small part of it.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "bench_ratio.h"
#include "services/front_display/front_display_frame.h"

namespace {

std::vector<uint8_t> test_frame() {
    std::vector<uint8_t> frame(FRONT_DISPLAY_FRAME_SIZE);
    for(size_t i = 0; i < frame.size(); i++)
        frame[i] = static_cast<uint8_t>(i * 37 + i / 216);
    return frame;
}

void BM_FrontStreamCopy(benchmark::State& state) {
    std::vector<uint8_t> source(FRONT_DISPLAY_STREAM_SIZE, 0x55);
    std::vector<uint8_t> stream(FRONT_DISPLAY_STREAM_SIZE);
    for(auto _ : state) {
        std::memcpy(stream.data(), source.data(), stream.size());
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
}

void BM_FrontFrameEncode(benchmark::State& state) {
    std::vector<uint8_t> frame = test_frame();
    std::array<uint16_t, FRONT_DISPLAY_GAMMA_SIZE> gamma{};
    front_display_gamma_build(100, gamma.data());
    std::vector<uint16_t> index(FRONT_DISPLAY_SLOT_COUNT);
    front_display_index_build(index.data());
    std::vector<uint8_t> stream(FRONT_DISPLAY_STREAM_SIZE);
    for(auto _ : state) {
        front_display_encode_frame(frame.data(), gamma.data(), index.data(), stream.data());
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
}

// The hardware's frame period as a baseline: 13824 bytes at four 20 MHz
// cycles a byte (2.76 ms), timed as a manual interval.
void BM_FrontFramePeriod(benchmark::State& state) {
    for(auto _ : state)
        state.SetIterationTime(FRONT_DISPLAY_STREAM_SIZE * 4 / 20e6);
}

}  // namespace

BENCHMARK(BM_FrontStreamCopy);
BENCHMARK(BM_FrontFrameEncode);
BENCHMARK(BM_FrontFramePeriod)->UseManualTime()->Iterations(10);

ORVO_BENCH_RATIO("front display",
                 "encoding a frame / copying its stream",
                 BM_FrontFrameEncode,
                 BM_FrontStreamCopy);
// Inverted so that it reads: how many frames could be encoded in one period.
ORVO_BENCH_RATIO("front display",
                 "the 2.8 ms frame period / encoding a frame",
                 BM_FrontFramePeriod,
                 BM_FrontFrameEncode);
