/*
 * Runs the serial link to the coprocessor. The allocating thread becomes the service thread: its
 * event loop runs synchronisation, starts each frame's DMA transmission and arms a one-shot
 * watchdog. A separate receive thread waits for a whole frame in the DMA buffer and hands its
 * payload to the channel's callback. Senders share one transmit frame guarded by a one-slot
 * semaphore, which only a completion or a synchronisation gives back. A synchronisation stops
 * reception, trades leader bytes, then re-arms reception and a falling-edge interrupt through
 * which the coprocessor asks for the next one; intercom_alloc, intercom_initial_sync and
 * intercom_run go in that order on one thread.
 */
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "intercom_frame.h"
#include "intercom_i.h"
#include "tovi/core/check.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"
#include "tovi/core/semaphore.h"
#include "tovi/core/thread.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_serial.h"
#include "tovi_hal_serial_control.h"

namespace {

constexpr const char* kTag = "IntercomSrv";
constexpr ToviHalSerialId kSerialId = ToviHalSerialIdUsart1;
constexpr uint32_t kBaud = 11250000;
constexpr size_t kRxStackSize = 2048;
constexpr uint32_t kRetryMs = 500;
// Budget for each row of intercom_sync_sequences, not for the whole handshake.
constexpr uint32_t kSyncRowBudgetMs = 1000;
constexpr uint32_t kLeaderTimeoutMs = 1000;
constexpr uint32_t kSettleMs = 100;
// Longest a frame may take from DMA start to completion before the link counts as dead.
constexpr uint32_t kTxWatchdogMs = 1000;
constexpr uint32_t kDeadRepeatMs = 5000;
constexpr uint32_t kSyncPulseUs = 10;

// Custom events of the service's loop, handled in this order.
enum : uint32_t {
    kEventSync = 1,
    kEventTxDone = 2,
    kEventTxStart = 4,
};

// Thread flags of the receive thread, handled in this order.
enum : uint32_t {
    kRxFrame = 1,
    kRxStop = 2,
    kRxRestart = 4,
    kRxExit = 8,  // tests only: the service never stops
};

struct IntercomSyncSequence {
    uint8_t leader;
    uint32_t interval;  // ms between polls
    bool repeat_leader;
};

// Every row must succeed, in order. The first resends its leader every 5 ms until it reads it
// back; the second sends its leader once and polls every 1 ms.
constexpr IntercomSyncSequence intercom_sync_sequences[] = {
    {0x55, 5, true},
    {0xAA, 1, false},
};

struct IntercomChannelData {
    IntercomRxCallback rx_callback;
    void* callback_context;
};

}  // namespace

// tx_frame is the only transmit buffer, filled by a sender holding tx_semaphore's slot. rx_frame
// is the DMA target, read by the receive thread before re-arming. sync_semaphore carries the
// receive thread's acknowledgements back to tell_rx_thread.
struct Intercom {
    ToviThread* rx_thread;
    ToviSemaphore* sync_semaphore;
    ToviEventLoop* event_loop;
    ToviSemaphore* tx_semaphore;
    ToviEventLoopTimer* tx_timer;
    ToviHalSerialHandle* serial;
    ToviPubSub* pubsub;
    std::atomic<bool> is_initial_sync_done;
    std::atomic<bool> error_handling_disabled;
    IntercomChannelData channels[IntercomChannelMax];
    IntercomFrame tx_frame;
    IntercomFrame rx_frame;

    // Beyond the link's own state: who may not send, and what the service
    // thread knows about the transmitter and the line.
    ToviThreadId service_thread_id;
    ToviThreadId rx_thread_id;
    bool owns_pubsub;
    bool tx_in_flight;            // service thread only
    std::atomic<bool> irq_armed;  // cleared by the line's handler
};

namespace {

const char* error_message(IntercomError error) {
    switch(error) {
    case IntercomErrorSync:
        return "Externally requested sync failed";
    case IntercomErrorFraming:
        return "Corrupted frame received";
    case IntercomErrorTransmit:
        return "Other side has died";
    }
    return "Unknown error";
}

void intercom_dump_frame(const IntercomFrame* frame) {
    // Three characters per byte, a line break every 32 bytes, the header and
    // the check: one text, so that no other log line splits it.
    constexpr size_t kCapacity =
        64 + INTERCOM_FRAME_DATA_SIZE * 3 + (INTERCOM_FRAME_DATA_SIZE / 32) * 2 + 32;
    char* text = static_cast<char*>(malloc(kCapacity));
    size_t length =
        static_cast<size_t>(snprintf(text, kCapacity, "chan : %hhu\r\nsize : %hu\r\ndata : \r\n",
                                     frame->channel, frame->data_size));
    for(size_t i = 0; i < INTERCOM_FRAME_DATA_SIZE; i++) {
        if(i > 0 && i % 32 == 0)
            length += static_cast<size_t>(snprintf(text + length, kCapacity - length, "\r\n"));
        length += static_cast<size_t>(
            snprintf(text + length, kCapacity - length, "%02X ", frame->data[i]));
    }
    uint16_t check = frame->check;
    length += static_cast<size_t>(
        snprintf(text + length, kCapacity - length, "\r\ncheck: 0x%04X", check));
    tovi_log_tx(reinterpret_cast<const uint8_t*>(text), length);
    free(text);
}

// Logged only when disabled; otherwise the link is dead and this thread
// keeps telling so until the device restarts.
void intercom_error_handler(Intercom* intercom, IntercomError error) {
    // Runs in whichever thread hit the error: the receive thread for a bad frame, or the service
    // thread for a failed sync or the watchdog. While handling is enabled it never returns, so
    // that thread does no other work.
    if(intercom->error_handling_disabled) {
        TOVI_LOG_E(kTag, "Intercom error in disabled state: %d", error);
        return;
    }
    const char* message = error_message(error);
    if(error == IntercomErrorFraming) intercom_dump_frame(&intercom->rx_frame);
    for(;;) {
        IntercomEvent event = {IntercomEventTypeError, message};
        tovi_pubsub_publish(intercom->pubsub, &event);
        TOVI_LOG_E(kTag, "%s", message);
        tovi_delay_ms(kDeadRepeatMs);
    }
}

// Interrupt context.
void on_serial_tx(ToviHalSerialHandle*, ToviHalSerialTxEvent event, void* context) {
    auto* intercom = static_cast<Intercom*>(context);
    if(event & ToviHalSerialTxEventComplete) {
        tovi_event_loop_set_custom_event(intercom->event_loop, kEventTxDone);
    }
}

// Interrupt context. The ring is exactly one frame: once it is full the port
// takes nothing more (RTS) until the receive thread re-arms it.
void on_serial_rx(ToviHalSerialHandle* handle, ToviHalSerialRxEvent event, void* context) {
    auto* intercom = static_cast<Intercom*>(context);
    // The data event is ignored until a whole frame has arrived.
    if((event & ToviHalSerialRxEventData) &&
       tovi_hal_serial_dma_rx_available(handle) >= INTERCOM_FRAME_SIZE) {
        tovi_thread_flags_set(intercom->rx_thread_id, kRxFrame);
    }
}

// Interrupt context: fires once per successful synchronisation.
void on_sync_line_fall(void* context) {
    auto* intercom = static_cast<Intercom*>(context);
    // Removing itself makes one falling edge give one sync event. Clearing irq_armed keeps
    // arm_sync_line and intercom_free from removing it again.
    tovi_hal_gpio_remove_int_callback(&gpio_917_irq);
    intercom->irq_armed = false;
    tovi_event_loop_set_custom_event(intercom->event_loop, kEventSync);
}

void arm_reception(Intercom* intercom) {
    tovi_hal_serial_dma_rx_start(intercom->serial, reinterpret_cast<uint8_t*>(&intercom->rx_frame),
                                 INTERCOM_FRAME_SIZE);
}

void deliver_frame(Intercom* intercom) {
    const IntercomFrame& frame = intercom->rx_frame;
    if(!intercom_frame_is_valid(&frame)) {
        intercom_error_handler(intercom, IntercomErrorFraming);
        return;
    }
    // A channel beyond the table has no receiver: dropped like an unclaimed one.
    if(frame.channel >= IntercomChannelMax) return;
    // Callback and context are copied together under the same critical section that
    // intercom_set_rx_callback uses, so they always belong to one registration. The callback runs
    // before rx_frame is re-armed, so `frame.data` stays stable during the call.
    TOVI_CRITICAL_ENTER();
    IntercomChannelData channel = intercom->channels[frame.channel];
    TOVI_CRITICAL_EXIT();
    if(channel.rx_callback) {
        channel.rx_callback(frame.data, frame.data_size, channel.callback_context);
    }
}

int32_t intercom_rx_thread(void* context) {
    auto* intercom = static_cast<Intercom*>(context);
    for(;;) {
        uint32_t flags = tovi_thread_flags_wait(kRxFrame | kRxStop | kRxRestart | kRxExit,
                                                ToviFlagWaitAny, ToviWaitForever);
        if(flags & ToviFlagError) continue;
        // Flags are handled in bit order, so a frame that arrived together with a stop is still
        // delivered.
        if(flags & kRxFrame) {
            deliver_frame(intercom);
            arm_reception(intercom);
        }
        // Each acknowledgement follows the DMA change, and tell_rx_thread waits for it.
        if(flags & kRxStop) {
            tovi_hal_serial_dma_rx_stop(intercom->serial);
            tovi_semaphore_release(intercom->sync_semaphore);
        }
        if(flags & kRxRestart) {
            arm_reception(intercom);
            tovi_semaphore_release(intercom->sync_semaphore);
        }
        if(flags & kRxExit) {
            tovi_hal_serial_dma_rx_stop(intercom->serial);
            return 0;
        }
    }
}

// Blocks until the receive thread has acted, so the service thread never drives the port while
// reception is armed.
void tell_rx_thread(Intercom* intercom, uint32_t flag) {
    tovi_thread_flags_set(intercom->rx_thread_id, flag);
    tovi_check(tovi_semaphore_acquire(intercom->sync_semaphore, ToviWaitForever) == ToviStatusOk);
}

// Tells the coprocessor that a synchronisation starts: a short low pulse
// through the open drain, then the line is left to the coprocessor again.
void intercom_send_sync_request() {
    // The level is set high before the pin becomes an output, so only the explicit write below
    // pulls the line low.
    tovi_hal_gpio_write(&gpio_917_irq, true);
    tovi_hal_gpio_init_simple(&gpio_917_irq, GpioModeOutputOpenDrain);
    tovi_hal_gpio_write(&gpio_917_irq, false);
    tovi_delay_us(kSyncPulseUs);
    tovi_hal_gpio_write(&gpio_917_irq, true);
    tovi_hal_gpio_init_simple(&gpio_917_irq, GpioModeInput);
}

// False when sending the leader fails, when waiting for its completion times out, or when the
// budget runs out. Unsigned tick subtraction stays correct across a counter wrap.
bool intercom_sync_sequence(Intercom* intercom, const IntercomSyncSequence& sequence) {
    uint32_t start = tovi_get_tick();
    bool leader_pending = true;
    while(tovi_get_tick() - start < kSyncRowBudgetMs) {
        if(leader_pending) {
            if(tovi_hal_serial_tx(intercom->serial, &sequence.leader, 1, kLeaderTimeoutMs) != 1) {
                return false;
            }
            if(!tovi_hal_serial_tx_wait_complete(intercom->serial, kLeaderTimeoutMs)) return false;
            leader_pending = sequence.repeat_leader;
        }
        // One byte per poll: anything but the leader is dropped.
        if(tovi_hal_serial_rx_available(intercom->serial) &&
           tovi_hal_serial_rx(intercom->serial) == sequence.leader) {
            return true;
        }
        tovi_delay_ms(sequence.interval);
    }
    return false;
}

void arm_sync_line(Intercom* intercom) {
    // Armed only by a success, and a sync after the first only follows the
    // handler, which removed itself.
    if(intercom->irq_armed.exchange(false)) tovi_hal_gpio_remove_int_callback(&gpio_917_irq);
    tovi_hal_gpio_init_simple(&gpio_917_irq, GpioModeInterruptFall);
    tovi_hal_gpio_add_int_callback(&gpio_917_irq, on_sync_line_fall, intercom);
    intercom->irq_armed = true;
}

// Service thread.
bool intercom_try_sync(Intercom* intercom) {
    // Before the first success a failure only returns false, and intercom_initial_sync retries;
    // later failures go to the error handler.
    bool initial = !intercom->is_initial_sync_done;
    // Before the first synchronisation the slot was never free; afterwards
    // it is free, or a frame holds it. A frame already on the wire is cut
    // off (the coprocessor asked to start over) and its slot taken over; a
    // frame still waiting for its start keeps its slot and goes out after.
    bool slot_ours = tovi_semaphore_acquire(intercom->tx_semaphore, 0) == ToviStatusOk || initial;
    if(!slot_ours && intercom->tx_in_flight) {
        tovi_hal_serial_clear(intercom->serial, ToviHalSerialDirectionTx);
        tovi_event_loop_timer_stop(intercom->tx_timer);
        intercom->tx_in_flight = false;
        slot_ours = true;
    }

    // Reception stops so that the handshake reads its bytes directly rather than into rx_frame.
    tell_rx_thread(intercom, kRxStop);
    bool synced = true;
    for(const IntercomSyncSequence& sequence : intercom_sync_sequences) {
        if(!intercom_sync_sequence(intercom, sequence)) {
            synced = false;
            break;
        }
    }
    if(synced) {
        arm_sync_line(intercom);
        // Clears what the handshake left in both directions.
        tovi_hal_serial_clear(intercom->serial, ToviHalSerialDirectionTxRx);
        intercom->is_initial_sync_done = true;
        tovi_delay_ms(kSettleMs);
        // The slot returns only after the settle delay. After a failure a slot taken here stays
        // taken, and senders keep waiting.
        if(slot_ours) tovi_semaphore_release(intercom->tx_semaphore);
    } else if(!initial) {
        intercom_error_handler(intercom, IntercomErrorSync);
    }
    tell_rx_thread(intercom, kRxRestart);
    return synced;
}

void on_tx_watchdog(void* context) {
    intercom_error_handler(static_cast<Intercom*>(context), IntercomErrorTransmit);
}

// Bit order matters: a sync that arrives together with a start finds the frame not yet in flight,
// leaves its slot alone and lets the start go out after.
void on_custom_event(uint32_t events, void* context) {
    auto* intercom = static_cast<Intercom*>(context);
    if(events & kEventSync) intercom_try_sync(intercom);
    // A completion the synchronisation cut off is stale: its slot went back.
    if((events & kEventTxDone) && intercom->tx_in_flight) {
        intercom->tx_in_flight = false;
        tovi_event_loop_timer_stop(intercom->tx_timer);
        tovi_semaphore_release(intercom->tx_semaphore);
    }
    if(events & kEventTxStart) {
        intercom->tx_in_flight = true;
        tovi_event_loop_timer_start(intercom->tx_timer, kTxWatchdogMs);
        tovi_hal_serial_dma_tx(intercom->serial, reinterpret_cast<uint8_t*>(&intercom->tx_frame),
                               INTERCOM_FRAME_SIZE);
    }
}

// A sender on either thread could wait on itself: the service thread returns the slot, and during
// a sync it waits for the receive thread.
bool is_intercom_thread(const Intercom* intercom) {
    ToviThreadId current = tovi_thread_get_current_id();
    return current == intercom->service_thread_id || current == intercom->rx_thread_id;
}

}  // namespace

extern "C" {

// tx_semaphore starts with no free slot, so nothing is sent before the first sync. The receive
// thread starts last, and reception is armed only by a sync.
Intercom* intercom_alloc(ToviPubSub* pubsub) {
    auto* intercom = new(malloc(sizeof(Intercom))) Intercom{};
    intercom->service_thread_id = tovi_thread_get_current_id();
    intercom->rx_thread =
        tovi_thread_alloc_ex("IntercomRxSrv", kRxStackSize, intercom_rx_thread, intercom);
    intercom->sync_semaphore = tovi_semaphore_alloc(1, 0);
    intercom->event_loop = tovi_event_loop_alloc();
    intercom->tx_semaphore = tovi_semaphore_alloc(1, 0);
    intercom->tx_timer = tovi_event_loop_timer_alloc(intercom->event_loop, on_tx_watchdog,
                                                     ToviEventLoopTimerTypeOnce, intercom);
    intercom->serial = tovi_hal_serial_control_acquire(kSerialId);
    tovi_check(intercom->serial);
    // With a null pubsub the service allocates its own, and intercom_free then stops the system.
    intercom->owns_pubsub = pubsub == nullptr;
    intercom->pubsub = pubsub ? pubsub : tovi_pubsub_alloc();
    intercom->error_handling_disabled = false;

    tovi_event_loop_set_custom_event_callback(intercom->event_loop, on_custom_event, intercom);
    tovi_hal_serial_init(intercom->serial, kBaud);
    tovi_hal_serial_set_hw_flow_control(intercom->serial, ToviHalSerialHwFlowControlRtsCts);
    tovi_hal_serial_set_callback(intercom->serial, on_serial_tx, on_serial_rx, intercom);
    tovi_thread_start(intercom->rx_thread);
    intercom->rx_thread_id = tovi_thread_get_id(intercom->rx_thread);
    return intercom;
}

bool intercom_initial_sync(Intercom* intercom, uint32_t attempts) {
    // UINT32_MAX retries forever, and 0 returns false at once. Every try pulses the sync line
    // first; retries wait 500 ms.
    for(uint32_t attempt = 0; attempts == UINT32_MAX || attempt < attempts; attempt++) {
        if(attempt > 0) tovi_delay_ms(kRetryMs);
        intercom_send_sync_request();
        if(intercom_try_sync(intercom)) return true;
        TOVI_LOG_E(kTag, "Initial sync failed, retrying in %ld ms", static_cast<long>(kRetryMs));
    }
    return false;
}

void intercom_run(Intercom* intercom) {
    tovi_event_loop_run(intercom->event_loop);
}

void intercom_stop(Intercom* intercom) {
    tovi_event_loop_stop(intercom->event_loop);
}

void intercom_free(Intercom* intercom) {
    tovi_check(intercom);
    // The receive thread stops its DMA and exits before the port is torn down.
    tovi_thread_flags_set(intercom->rx_thread_id, kRxExit);
    tovi_thread_join(intercom->rx_thread);
    tovi_thread_free(intercom->rx_thread);
    if(intercom->irq_armed.exchange(false)) tovi_hal_gpio_remove_int_callback(&gpio_917_irq);
    tovi_hal_gpio_init_simple(&gpio_917_irq, GpioModeAnalog);
    // Callbacks are cleared before deinit, so no late interrupt reaches this object.
    tovi_hal_serial_set_callback(intercom->serial, nullptr, nullptr, nullptr);
    tovi_hal_serial_deinit(intercom->serial);
    tovi_hal_serial_control_release(intercom->serial);
    // Applied by the loop's free.
    tovi_event_loop_timer_free(intercom->tx_timer);
    tovi_event_loop_free(intercom->event_loop);
    tovi_semaphore_free(intercom->tx_semaphore);
    tovi_semaphore_free(intercom->sync_semaphore);
    tovi_check(!intercom->owns_pubsub);
    // Pairs with the placement new, for the atomic members.
    intercom->~Intercom();
    free(intercom);
}

int32_t intercom_srv(void*) {
    Intercom* intercom = intercom_alloc(nullptr);
    tovi_record_create(RECORD_INTERCOM, intercom);
    intercom_initial_sync(intercom, UINT32_MAX);
    intercom_run(intercom);
    return 0;
}

size_t intercom_tx(Intercom* intercom,
                   IntercomChannel channel,
                   const void* data,
                   size_t data_size,
                   uint32_t timeout) {
    // Data is split into frames of at most INTERCOM_FRAME_DATA_SIZE bytes, each taking the slot
    // that the previous frame's completion frees. The result counts bytes handed to the loop. For
    // example, with timeout 100 and 30 ms gone, the next wait is 70.
    tovi_check(intercom && data && data_size > 0 && channel < IntercomChannelMax);
    tovi_check(!is_intercom_thread(intercom));
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t start = tovi_get_tick();
    size_t sent = 0;
    for(;;) {
        uint32_t elapsed = tovi_get_tick() - start;
        uint32_t wait = timeout == ToviWaitForever ? ToviWaitForever
                                                   : (elapsed >= timeout ? 0 : timeout - elapsed);
        if(tovi_semaphore_acquire(intercom->tx_semaphore, wait) != ToviStatusOk) return sent;
        size_t chunk = std::min<size_t>(data_size - sent, INTERCOM_FRAME_DATA_SIZE);
        intercom_frame_fill(&intercom->tx_frame, channel, bytes + sent, chunk);
        // The slot stays held until this frame completes, so tx_frame is not refilled while DMA
        // reads it.
        tovi_event_loop_set_custom_event(intercom->event_loop, kEventTxStart);
        sent += chunk;
        if(sent == data_size) return sent;
        // With a zero timeout this ends the loop after the first chunk.
        if(timeout != ToviWaitForever && tovi_get_tick() - start >= timeout) return sent;
    }
}

void intercom_set_rx_callback(Intercom* intercom,
                              IntercomChannel channel,
                              IntercomRxCallback callback,
                              void* context) {
    tovi_check(intercom && channel < IntercomChannelMax);
    // A null callback leaves the channel unclaimed, so deliver_frame drops its frames.
    TOVI_CRITICAL_ENTER();
    intercom->channels[channel] = IntercomChannelData{callback, context};
    TOVI_CRITICAL_EXIT();
}

ToviPubSub* intercom_get_pubsub(Intercom* intercom) {
    tovi_check(intercom);
    return intercom->pubsub;
}

// While disabled, errors are only logged and the handler returns.
void intercom_error_handling_disable(Intercom* intercom) {
    tovi_check(intercom);
    intercom->error_handling_disabled = true;
}

void intercom_error_handling_enable(Intercom* intercom) {
    tovi_check(intercom);
    intercom->error_handling_disabled = false;
}

}  // extern "C"
