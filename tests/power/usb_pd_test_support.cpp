/*
 * Runs the Power Delivery engine on its own event-loop thread for each test. SetUp starts that
 * thread, which allocates the loop, the power record's queue and the engine, publishes the engine
 * through g_recorder and runs the loop until TearDown stops it. Contract reports reach g_power's
 * queue as PowerMessage values; on_power_message reads them on the loop thread and on_contract
 * appends them to g_recorder.updates, which tests copy and wait on under the same mutex. When
 * asks_9v is set, a 5 V report with more than one offer makes the handler request 9 V.
 */
#include "usb_pd_test_support.h"

#include <condition_variable>
#include <mutex>

#include "host_kernel.h"
#include "host_ucpd.h"
#include "power.h"
#include "power_i.h"
#include "tovi/core/check.h"
#include "tovi/core/record.h"
#include "usb_source.h"

namespace {

// Shared by the loop thread and the test thread; every field is read and written under `lock`.
// `engine` stays null until loop_thread publishes it and again after the loop ends.
struct Recorder {
    std::mutex lock;
    std::condition_variable changed;
    test::Updates updates;
    PowerUsbPd* engine = nullptr;
    bool asks_9v = false;
};

Recorder g_recorder;
// The power service as far as the engine sees it: the record's object, whose
// queue the test's loop reads (the service's own reporting function queues
// there).
Power g_power{};

// The engine pointer and flag are copied under the lock and the engine is called after it is
// released, so tests blocked on the lock are not held up. Example: a 5000 report with cap_number 2
// requests 9000 mA-any; the later 9000 report returns early.
void on_contract(uint32_t voltage, uint32_t current) {
    PowerUsbPd* engine;
    bool asks_9v;
    {
        std::lock_guard guard(g_recorder.lock);
        g_recorder.updates.emplace_back(voltage, current);
        engine = g_recorder.engine;
        asks_9v = g_recorder.asks_9v;
        g_recorder.changed.notify_all();
    }
    if(!asks_9v || voltage != 5000) return;
    PowerUsbPdCapability caps{};
    power_usb_pd_get_capabilities(engine, &caps);
    if(caps.cap_number > 1) power_usb_pd_request_power(engine, 9000, 0);
}

// Runs on the loop thread when the queue is readable; the non-blocking get must succeed and the
// type must be a USB PD update, or tovi_check stops the test.
void on_power_message(void* object, void*) {
    PowerMessage message;
    tovi_check(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &message, 0) ==
               ToviStatusOk);
    tovi_check(message.type == PowerMessageTypeUsbPdUpdate);
    on_contract(message.pd_mode.voltage, message.pd_mode.current);
}

}  // namespace

namespace test {

// The record must exist before the loop thread fills its loop and queue; SetUp returns only after
// the engine is published, so pd_ is never null in a test.
void UsbPdTest::SetUp() {
    saved_level_ = tovi_log_get_level();
    tovi_log_set_level(ToviLogLevelDebug);
    host::ucpd_reset();
    sim::usb_source_start();
    sim::usb_source_plug({});
    tovi_record_create(RECORD_POWER, &g_power);
    {
        std::lock_guard guard(g_recorder.lock);
        g_recorder.updates.clear();
    }
    thread_ = tovi_thread_alloc_ex("UsbPdLoop", 4096, loop_thread, this);
    tovi_thread_start(thread_);
    std::unique_lock lock(g_recorder.lock);
    g_recorder.changed.wait(lock, [] { return g_recorder.engine != nullptr; });
    pd_ = g_recorder.engine;
}

void UsbPdTest::TearDown() {
    // Unplugging and waiting for idle before stopping the loop lets the engine handle the detach
    // while its loop still runs; the clock scale and log level are restored because tests change
    // them.
    sim::usb_source_plug({});
    host::ucpd_wait_idle();
    tovi_event_loop_stop(loop_);
    tovi_thread_join(thread_);
    tovi_thread_free(thread_);
    tovi_record_destroy(RECORD_POWER);
    host::ucpd_reset();
    host_clock_set_scale(1.0);
    tovi_log_set_level(saved_level_);
}

int32_t UsbPdTest::loop_thread(void* context) {
    auto* self = static_cast<UsbPdTest*>(context);
    self->loop_ = tovi_event_loop_alloc();
    g_power.event_loop = self->loop_;
    // The queue holds at most eight power messages.
    g_power.message_queue = tovi_message_queue_alloc(8, sizeof(PowerMessage));
    tovi_event_loop_subscribe_message_queue(self->loop_, g_power.message_queue,
                                            ToviEventLoopEventIn, on_power_message, nullptr);
    ToviMessageQueue* queue = nullptr;
    PowerUsbPd* engine = power_usb_pd_alloc(&queue);
    tovi_event_loop_subscribe_message_queue(self->loop_, queue, ToviEventLoopEventIn,
                                            power_usb_pd_msg_handler, engine);
    {
        std::lock_guard guard(g_recorder.lock);
        g_recorder.engine = engine;
        g_recorder.asks_9v = self->service_asks_9v_;
        g_recorder.changed.notify_all();
    }
    tovi_event_loop_run(self->loop_);
    tovi_event_loop_unsubscribe(self->loop_, queue);
    tovi_event_loop_unsubscribe(self->loop_, g_power.message_queue);
    tovi_message_queue_free(g_power.message_queue);
    g_power.message_queue = nullptr;
    power_usb_pd_free(engine);
    tovi_event_loop_free(self->loop_);
    std::lock_guard guard(g_recorder.lock);
    g_recorder.engine = nullptr;
    return 0;
}

void UsbPdTest::start_engine() {
    {
        std::lock_guard guard(g_recorder.lock);
        // Copied again because a test may change service_asks_9v_ after SetUp has copied it.
        g_recorder.asks_9v = service_asks_9v_;
    }
    power_usb_pd_start(pd_);
}

PowerUsbPdCapability UsbPdTest::capabilities() {
    PowerUsbPdCapability caps{};
    power_usb_pd_get_capabilities(pd_, &caps);
    return caps;
}

Updates UsbPdTest::updates() {
    std::lock_guard guard(g_recorder.lock);
    return g_recorder.updates;
}

bool UsbPdTest::wait_for_updates(size_t count) {
    std::unique_lock lock(g_recorder.lock);
    // The count includes the report made at start; false when kPdWait runs out.
    return g_recorder.changed.wait_for(lock, kPdWait,
                                       [count] { return g_recorder.updates.size() >= count; });
}

}  // namespace test
