// Frames per second over the intercom to the real coprocessor program, at
// the link's 11,250,000 baud and with the line's pacing off, against the
// physical limit of the line: 1024 bytes of 10 bits, about 1,100 frames
// per second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench_ratio.h"
#include "host_coproc.h"
#include "host_serial.h"
#include "services/intercom/intercom_frame.h"
#include "services/intercom/intercom_i.h"
#include "tovi/core/semaphore.h"
#include "tovi/core/thread.h"
#include "tovi_hal_serial_control.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kBaud = 11250000.0;
// Ten bits on the line for each byte sent; at 11,250,000 baud a 1024-byte frame takes 10240 /
// 11,250,000 s, about 0.91 ms, or roughly 1,100 frames a second.
constexpr double kBitsPerByte = 10.0;

// One link for the whole run: the service thread owns it and never stops.
struct Link {
    // The service thread writes all three fields before it releases `ready`, and link() reads them
    // only after acquiring it, so the semaphore orders the hand-over.
    Intercom* intercom = nullptr;
    ToviSemaphore* ready = nullptr;
    bool synced = false;
};

// Runs on the service thread and holds it inside intercom_run after the sync attempt, whether or
// not the sync succeeded.
int32_t link_body(void* context) {
    auto* link = static_cast<Link*>(context);
    link->intercom = intercom_alloc(nullptr);
    link->synced = intercom_initial_sync(link->intercom, 10);
    tovi_semaphore_release(link->ready);
    intercom_run(link->intercom);
    return 0;
}

// The static initialiser runs once for the whole process; the serial control and the coprocessor
// start before the thread so the sync has a peer, and the wait on `ready` makes link() return only
// once the sync has been tried. The Link is never deleted.
Link& link() {
    static Link* instance = [] {
        auto* link = new Link;
        tovi_hal_serial_control_init();
        host::coproc_start({ORVOBAR_COPROC_PATH});
        link->ready = tovi_semaphore_alloc(1, 0);
        ToviThread* thread = tovi_thread_alloc_ex("IntercomSrv", 4096, link_body, link);
        tovi_thread_start(thread);
        tovi_semaphore_acquire(link->ready, ToviWaitForever);
        return link;
    }();
    return *instance;
}

void send_frames(benchmark::State& state, bool paced) {
    Link& shared = link();
    if(!shared.synced) {
        state.SkipWithError("the link did not synchronise");
        return;
    }
    // Pacing is switched per run and then turned back on at the end, so each later benchmark
    // starts on a paced line.
    host::serial_set_paced(ToviHalSerialIdUsart1, paced);
    std::string payload(INTERCOM_FRAME_DATA_SIZE, '\x5A');
    for(auto _ : state) {
        // Each iteration sends one full payload and blocks until intercom_tx accepts it, so one
        // iteration is one frame.
        size_t sent = intercom_tx(shared.intercom, IntercomChannelWifiData, payload.data(),
                                  payload.size(), ToviWaitForever);
        benchmark::DoNotOptimize(sent);
    }
    host::serial_set_paced(ToviHalSerialIdUsart1, true);
    // kIsRate divides the iteration count by the elapsed time, which gives frames per second.
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_IntercomFramesAtLinkRate(benchmark::State& state) {
    send_frames(state, true);
}
BENCHMARK(BM_IntercomFramesAtLinkRate)->UseRealTime()->MinTime(2.0);

void BM_IntercomFramesUnpaced(benchmark::State& state) {
    send_frames(state, false);
}
BENCHMARK(BM_IntercomFramesUnpaced)->UseRealTime()->MinTime(2.0);

// The physical limit: one frame's line time per iteration, kept without
// drift.
void BM_LinkLineTimePerFrame(benchmark::State& state) {
    const auto frame = std::chrono::duration<double>(INTERCOM_FRAME_SIZE * kBitsPerByte / kBaud);
    // Deadlines build on the previous deadline rather than on the wake-up time, so oversleeping in
    // one iteration shortens the next sleep and no drift piles up.
    Clock::time_point next = Clock::now();
    for(auto _ : state) {
        next += std::chrono::duration_cast<Clock::duration>(frame);
        std::this_thread::sleep_until(next);
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LinkLineTimePerFrame)->UseRealTime()->MinTime(2.0);

// Both sides are time per frame, so 1.00 means frames are sent as fast as the line itself permits.
ORVO_BENCH_RATIO("Intercom frames (time per frame; 1.00 is the line's physical limit)",
                 "frame at 11,250,000 baud vs line time",
                 BM_IntercomFramesAtLinkRate,
                 BM_LinkLineTimePerFrame);
ORVO_BENCH_RATIO("Intercom frames (time per frame; 1.00 is the line's physical limit)",
                 "frame without line pacing vs line time",
                 BM_IntercomFramesUnpaced,
                 BM_LinkLineTimePerFrame);

}  // namespace
