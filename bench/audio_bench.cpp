// One refill of the audio service's ping-pong buffer: the 4096-byte read of
// what follows in a ".snd" file through the storage service plus the
// scaling at volume 0.5, against a plain read of the same bytes from the
// host file. `of_half_buffer_pct` is its share of the 46.4 ms a half-buffer
// plays for: the refill must finish well within it, or the underrun check
// fires.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_card.h"
#include "bench_ratio.h"
#include "services/audio/audio_i.h"
#include "tovi_hal_sai.h"

namespace {

constexpr size_t kFileBytes = 4 << 20;
constexpr const char* kCardPath = "/ext/apps_assets/bench/noise.snd";
constexpr double kHalfBufferNs = 1e9 * AUDIO_HALF_SAMPLES / TOVI_HAL_SAI_SAMPLE_RATE;

// A sound of noise on the card, written once.
std::string put_sound() {
    static const std::string path = [] {
        const std::string host = bench::card().host_path("apps_assets/bench/noise.snd");
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::vector<int16_t> samples(kFileBytes / sizeof(int16_t));
        uint32_t state = 12345;
        for(int16_t& sample : samples) {
            state = state * 1103515245U + 12345U;
            sample = static_cast<int16_t>(state >> 16);
        }
        std::ofstream(host, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<std::streamsize>(kFileBytes));
        return host;
    }();
    return path;
}

void BM_AudioHalfReadFromHostFile(benchmark::State& state) {
    const int fd = open(put_sound().c_str(), O_RDONLY);
    std::vector<int16_t> half(AUDIO_HALF_SAMPLES);
    off_t offset = 0;
    for(auto _ : state) {
        benchmark::DoNotOptimize(pread(fd, half.data(), AUDIO_HALF_BYTES, offset));
        offset = (offset + AUDIO_HALF_BYTES) % kFileBytes;
    }
    close(fd);
}

void BM_AudioRefill(benchmark::State& state) {
    put_sound();
    // Only what the refill touches: the file, the buffer and the volume.
    auto audio = std::make_unique<Audio>();
    audio->storage = bench::card().storage;
    audio->file = storage_file_alloc(audio->storage);
    audio->volume = 0.5f;
    if(!storage_file_open(audio->file, kCardPath, FSAM_READ, FSOM_OPEN_EXISTING)) {
        storage_file_free(audio->file);
        state.SkipWithError("the sound did not open");
        return;
    }
    uint64_t position = 0;
    const auto start = std::chrono::steady_clock::now();
    for(auto _ : state) {
        audio_refill(audio.get(), AudioBufferIndexPing);
        benchmark::DoNotOptimize(audio->buffer[0]);
        position += AUDIO_HALF_BYTES;
        if(position == kFileBytes) {
            // Round again; a refill past the end would ask for the stop.
            storage_file_seek(audio->file, 0, true);
            position = 0;
        }
    }
    const double per_refill_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["of_half_buffer_pct"] = per_refill_ns / kHalfBufferNs * 100.0;
    if(audio->should_stop) state.SkipWithError("a refill found the end of the file");
    storage_file_close(audio->file);
    storage_file_free(audio->file);
}

}  // namespace

BENCHMARK(BM_AudioHalfReadFromHostFile);
BENCHMARK(BM_AudioRefill)->UseRealTime();

ORVO_BENCH_RATIO("Audio refill (2048 samples, volume 0.5)",
                 "storage read + scaling / plain read of the half",
                 BM_AudioRefill,
                 BM_AudioHalfReadFromHostFile);
