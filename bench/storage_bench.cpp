// Throughput of the storage service against plain POSIX calls on the same
// card folder, and the cost of one request round trip.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_card.h"
#include "bench_ratio.h"

namespace {

// 16 << 20 is 16 MiB; both chunk sizes divide it, so a write pass covers the file exactly: 4096
// calls of 4 KiB or 256 of 64 KiB.
constexpr size_t kFileSize = 16 << 20;

using bench::card;

// One 16 MiB buffer, built on its first call and shared by every write benchmark.
const std::vector<uint8_t>& payload() {
    static std::vector<uint8_t> bytes(kFileSize, 0x5A);
    return bytes;
}

template <size_t Chunk>
void BM_PosixWrite(benchmark::State& state) {
    std::string path = card().host_path("posix.bin");
    for(auto _ : state) {
        // O_TRUNC empties the file first, so each iteration writes all of it again.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for(size_t done = 0; done < kFileSize; done += Chunk) {
            benchmark::DoNotOptimize(write(fd, payload().data() + done, Chunk));
        }
        close(fd);
    }
    // Each iteration is credited with kFileSize, whatever the write calls returned.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

template <size_t Chunk>
void BM_StorageWrite(benchmark::State& state) {
    Storage* storage = card().storage;
    // One File is allocated for the whole run and reopened each iteration, which keeps allocation
    // out of the timed loop.
    File* file = storage_file_alloc(storage);
    for(auto _ : state) {
        storage_file_open(file, "/ext/storage.bin", FSAM_WRITE, FSOM_CREATE_ALWAYS);
        for(size_t done = 0; done < kFileSize; done += Chunk) {
            benchmark::DoNotOptimize(storage_file_write(file, payload().data() + done, Chunk));
        }
        storage_file_close(file);
    }
    storage_file_free(file);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

template <size_t Chunk>
void BM_PosixRead(benchmark::State& state) {
    std::string path = card().host_path("posix.bin");
    std::vector<uint8_t> buffer(Chunk);
    for(auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        // Reads until read returns 0 at end of file or a negative error, over the file the write
        // benchmarks left.
        while(read(fd, buffer.data(), Chunk) > 0)
            benchmark::DoNotOptimize(buffer.data());
        close(fd);
    }
    // Credits kFileSize per iteration, so it counts on the earlier write having produced the full
    // file.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

template <size_t Chunk>
void BM_StorageRead(benchmark::State& state) {
    Storage* storage = card().storage;
    File* file = storage_file_alloc(storage);
    std::vector<uint8_t> buffer(Chunk);
    for(auto _ : state) {
        storage_file_open(file, "/ext/storage.bin", FSAM_READ, FSOM_OPEN_EXISTING);
        while(storage_file_read(file, buffer.data(), Chunk) > 0)
            benchmark::DoNotOptimize(buffer.data());
        storage_file_close(file);
    }
    storage_file_free(file);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_PosixStat(benchmark::State& state) {
    std::string path = card().host_path("posix.bin");
    struct stat status;
    for(auto _ : state)
        benchmark::DoNotOptimize(stat(path.c_str(), &status));
}

// Each call is one request to the storage service, set against one stat system call.
void BM_StorageStat(benchmark::State& state) {
    Storage* storage = card().storage;
    FileInfo info;
    for(auto _ : state)
        benchmark::DoNotOptimize(storage_common_stat(storage, "/ext/storage.bin", &info));
}

// Writes come first so the reads find their files.
BENCHMARK_TEMPLATE(BM_PosixWrite, 4096)->UseRealTime();
BENCHMARK_TEMPLATE(BM_StorageWrite, 4096)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PosixWrite, 65536)->UseRealTime();
BENCHMARK_TEMPLATE(BM_StorageWrite, 65536)->UseRealTime();
// The read benchmarks use posix.bin and storage.bin as the 64 KiB writes left them.
BENCHMARK_TEMPLATE(BM_PosixRead, 4096)->UseRealTime();
BENCHMARK_TEMPLATE(BM_StorageRead, 4096)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PosixRead, 65536)->UseRealTime();
BENCHMARK_TEMPLATE(BM_StorageRead, 65536)->UseRealTime();
BENCHMARK(BM_PosixStat)->UseRealTime();
BENCHMARK(BM_StorageStat)->UseRealTime();

constexpr const char* kThroughput =
    "Storage API against POSIX on the same folder, 16 MiB file, time per file "
    "(goal with 64 KiB calls: 2.00 or less, i.e. half the throughput):";
ORVO_BENCH_RATIO(kThroughput, "write, 4 KiB calls", BM_StorageWrite<4096>, BM_PosixWrite<4096>);
ORVO_BENCH_RATIO(kThroughput, "write, 64 KiB calls", BM_StorageWrite<65536>, BM_PosixWrite<65536>);
ORVO_BENCH_RATIO(kThroughput, "read, 4 KiB calls", BM_StorageRead<4096>, BM_PosixRead<4096>);
ORVO_BENCH_RATIO(kThroughput, "read, 64 KiB calls", BM_StorageRead<65536>, BM_PosixRead<65536>);
ORVO_BENCH_RATIO("One storage_common_stat round trip against a POSIX stat:",
                 "storage_common_stat",
                 BM_StorageStat,
                 BM_PosixStat);

}  // namespace
