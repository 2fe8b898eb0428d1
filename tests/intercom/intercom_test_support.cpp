/*
 * Provides the intercom test fixtures: two process-wide pubsub hubs, the intercom service run in a
 * firmware thread of its own, helpers that build and take apart frames, and MirrorPeer, which
 * plays the far end of the serial link. IntercomService hands its Intercom to the test only after
 * the thread has allocated it, then publishes the first sync's result under a mutex for
 * wait_synced to read. MirrorPeer turns low pulses on the shared IRQ line, and its own resync
 * requests, into a counter. Its worker thread drains that counter by running one byte-mirroring
 * handshake per wake-up. The polling helpers give up at a deadline instead of blocking.
 */
#include "intercom_test_support.h"

#include <cstring>

#include "host_gpio.h"
#include "tovi/core/check.h"
#include "tovi/core/pubsub.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_serial_control.h"

namespace test {

ToviPubSub* intercom_hub() {
    // A function-local static is allocated on the first call and kept for the whole process, so
    // every test shares one hub.
    static ToviPubSub* hub = tovi_pubsub_alloc();
    return hub;
}

ToviPubSub* input_hub() {
    static ToviPubSub* hub = tovi_pubsub_alloc();
    return hub;
}

void IntercomTest::SetUpTestSuite() {
    static std::once_flag started;
    // call_once makes the serial control and hub setup happen once per process, even though every
    // suite derived from IntercomTest runs this hook.
    std::call_once(started, [] {
        tovi_hal_serial_control_init();
        intercom_hub();
        input_hub();
    });
}

IntercomService::IntercomService(uint32_t attempts)
    : attempts_(attempts),
      thread_(tovi_thread_alloc_ex("IntercomSrv", 4096, body, this)),
      ready_(tovi_semaphore_alloc(1, 0)) {
    // Blocks until body has allocated intercom_, so get() is non-null once the constructor
    // returns, though the first sync may still be running.
    tovi_thread_start(thread_);
    tovi_check(tovi_semaphore_acquire(ready_, ToviWaitForever) == ToviStatusOk);
}

IntercomService::~IntercomService() {
    // intercom_stop comes before the join so that intercom_run in body can return and the thread
    // can free the intercom and end.
    intercom_stop(intercom_);
    tovi_thread_join(thread_);
    tovi_thread_free(thread_);
    tovi_semaphore_free(ready_);
}

bool IntercomService::wait_synced(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    // On timeout synced_ is still false, so a sync that never finishes reads the same as a failed
    // one.
    changed_.wait_for(guard, timeout, [this] { return sync_over_; });
    return synced_;
}

int32_t IntercomService::body(void* context) {
    auto* self = static_cast<IntercomService*>(context);
    self->intercom_ = intercom_alloc(intercom_hub());
    // Released before the sync starts, so the constructor waits only for the allocation and not
    // for the handshake.
    tovi_semaphore_release(self->ready_);
    bool synced = intercom_initial_sync(self->intercom_, self->attempts_);
    {
        std::lock_guard guard(self->lock_);
        self->sync_over_ = true;
        self->synced_ = synced;
    }
    self->changed_.notify_all();
    intercom_run(self->intercom_);
    intercom_free(self->intercom_);
    return 0;
}

std::string make_frame(uint8_t channel, const std::string& payload) {
    IntercomFrame frame{};
    intercom_frame_fill(&frame, channel, payload.data(), payload.size());
    return std::string(reinterpret_cast<const char*>(&frame), sizeof(frame));
}

ParsedFrame parse_frame(const std::string& bytes) {
    IntercomFrame frame{};
    // Input shorter than a frame leaves the rest of the frame zeroed, and longer input is cut to
    // one frame.
    memcpy(&frame, bytes.data(), std::min(bytes.size(), sizeof(frame)));
    ParsedFrame parsed{frame.channel, frame.data_size, "", intercom_frame_is_valid(&frame)};
    // An invalid frame keeps empty data, so data_size is never used to bound a copy from a frame
    // that failed the check.
    if(parsed.valid) parsed.data.assign(reinterpret_cast<const char*>(frame.data), frame.data_size);
    return parsed;
}

MirrorPeer::MirrorPeer() : peer_(ToviHalSerialIdUsart1) {
    // The board's pull-up.
    host::gpio_drive_from_outside(&gpio_917_irq, true);
    // Counts each time the line goes low, and the worker then runs one sync for however many
    // pulses arrived since its last pass.
    host::gpio_set_drive_listener(&gpio_917_irq, [this](host::GpioDrive drive) {
        if(drive != host::GpioDrive::Low) return;
        std::lock_guard guard(lock_);
        pulses_++;
        changed_.notify_all();
    });
    worker_ = std::thread([this] {
        int handled = 0;
        for(;;) {
            {
                std::unique_lock guard(lock_);
                // stopping_ is tested before the pulse count, so the destructor ends the worker
                // even while pulses are still pending.
                changed_.wait(guard, [&] { return stopping_ || pulses_ > handled; });
                if(stopping_) return;
                // Catching up to pulses_ folds several pulses into one run_sync; for example,
                // three pulses before the worker wakes give a single sync.
                handled = pulses_;
            }
            run_sync();
        }
    });
}

MirrorPeer::~MirrorPeer() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The worker is joined before the listener is cleared and the line is released.
    worker_.join();
    host::gpio_set_drive_listener(&gpio_917_irq, {});
    host::gpio_release_from_outside(&gpio_917_irq);
}

bool MirrorPeer::wait_syncs(int count, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while(syncs_ < count) {
        if(std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

void MirrorPeer::request_resync() {
    host::gpio_drive_from_outside(&gpio_917_irq, false);
    std::this_thread::sleep_for(1ms);
    host::gpio_drive_from_outside(&gpio_917_irq, true);
    std::lock_guard guard(lock_);
    // The pulse is counted here as well as by any listener call, so the worker always has a pulse
    // to act on.
    pulses_++;
    changed_.notify_all();
}

void MirrorPeer::run_sync() {
    if(!noise_.empty()) peer_.send(noise_, kPatience);
    if(!answering_) return;
    // receive_until can return on timeout without the marker, hence the find; a sync counts only
    // when both the 0x55 and 0xAA bytes arrive and are echoed.
    std::string seen = peer_.receive_until("\x55", 3s);
    if(seen.find('\x55') == std::string::npos) return;
    peer_.send("\x55", kPatience);
    seen = peer_.receive_until("\xAA", 3s);
    if(seen.find('\xAA') == std::string::npos) return;
    peer_.send("\xAA", kPatience);
    syncs_++;
}

bool wait_for_log(LogCapture& log, const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while(log.text().find(text) == std::string::npos) {
        if(std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

size_t send_until_stuck(Intercom* intercom) {
    std::string payload(INTERCOM_FRAME_DATA_SIZE, '\x5A');
    size_t frames = 0;
    // Stops at the first send that does not go out whole within 200 ms; the 100000 cap ends the
    // loop if the link never fills.
    while(intercom_tx(intercom, IntercomChannelWifiData, payload.data(), payload.size(), 200) ==
              payload.size() &&
          frames < 100000) {
        frames++;
    }
    return frames;
}

}  // namespace test
