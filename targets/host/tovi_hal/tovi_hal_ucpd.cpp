// The UCPD controller of the simulated board. Its registers are plain state
// under one lock; a host thread of the board (the controller's "engine")
// carries messages between the firmware and the far end of the cable in
// order and raises the controller's interrupt there, so the firmware's
// handler never runs in the thread of the firmware or of the far end.
//
// Lock order: the interrupt lock (interrupt_raise, masked sections) before
// the controller's lock. The engine never holds the controller's lock while
// it raises the interrupt or calls the far end.

#include "tovi_hal_ucpd.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "host_interrupt.h"
#include "host_ucpd.h"
#include "kernel_port.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi_hal_bus.h"
#include "tovi_hal_gpio.h"

namespace {

// Simulates the USB-C power delivery controller. The firmware calls and the host cable calls only
// change register state or queue Work items under the controller's mutex, and one detached engine
// thread runs those items one at a time. The engine compares the cable's CC levels with the
// measured ones, copies far-end messages into the armed receive buffer, hands board messages and
// hard resets to the attached far end, and latches event bits into pending. A latch raises the
// interrupt only when an enabled bit is pending, and dispatch then takes those bits and passes
// them to the callback. Board messages are limited to kMessageMax bytes.
constexpr size_t kMessageMax = 32;
constexpr uint32_t kTypeCEvents = ToviHalUcpdEventTypeCCc1 | ToviHalUcpdEventTypeCCc2;
// CC changes and a received hard reset are reported even while message interrupts are off.
constexpr uint32_t kAlwaysEnabled = kTypeCEvents | ToviHalUcpdEventRxHardReset;

// The work the engine does, in the order it was asked for.
struct EvaluateCc {};
// Raises the interrupt for events already pending; it is queued when message interrupts are turned
// back on.
struct RaisePending {};
struct FarMessage {
    ToviHalUcpdCcLine line;
    ToviHalUcpdOrderedSet ordered_set;
    std::vector<uint8_t> bytes;
    // Marks a message received with a bad CRC, which ends in RxError.
    bool corrupted;
};
struct FarHardReset {
    ToviHalUcpdCcLine line;
};
struct BoardMessage {
    ToviHalUcpdCcLine line;
    ToviHalUcpdOrderedSet ordered_set;
    std::vector<uint8_t> bytes;
};
struct BoardHardReset {
    ToviHalUcpdCcLine line;
};
using Work =
    std::variant<EvaluateCc, RaisePending, FarMessage, FarHardReset, BoardMessage, BoardHardReset>;

struct Registers {
    bool initialized = false;
    host::UcpdTermination termination = host::UcpdTermination::DeadBattery;
    std::array<ToviHalUcpdCcLevel, 2> vstate{};  // what the detectors measured
    bool typec_enabled = false;
    // The line the PHY uses: messages and hard resets are received only on it, and board
    // transmissions go out on it.
    ToviHalUcpdCcLine phy_line = ToviHalUcpdCcLineNone;
    bool rx_enabled = false;
    bool message_interrupts = false;
    uint8_t* rx_buffer = nullptr;
    size_t rx_size = 0;
    // Grows with each message copied in and never exceeds rx_size.
    size_t rx_count = 0;
    ToviHalUcpdOrderedSet rx_ordered_set = ToviHalUcpdOrderedSetSop;
    // Set by tx_start and cleared by the engine once the message has gone out; a second tx_start
    // while it is set stops the system.
    bool tx_busy = false;
    // Latched event bits. dispatch clears only the enabled ones; disabled ones stay latched until
    // they are enabled or dropped.
    uint32_t pending = 0;
    ToviHalUcpdCallback callback = nullptr;
    void* context = nullptr;
};

struct Cable {
    std::shared_ptr<host::UcpdFarEnd> far_end;
    // The line the far end sits on. Its messages are tagged with this line, and board messages
    // reach it only when sent on it.
    ToviHalUcpdCcLine line = ToviHalUcpdCcLineNone;
    // The levels the cable presents; evaluate_cc copies them into vstate and reports which lines
    // changed.
    std::array<ToviHalUcpdCcLevel, 2> levels{};
};

struct Controller {
    std::mutex lock;
    std::condition_variable work_ready;
    // Signalled when the engine finishes an item and finds the queue empty; ucpd_wait_idle waits
    // on it.
    std::condition_variable idle;
    // Signalled when the receiver is switched or the controller deinitialised; ucpd_wait_receiver
    // waits on it.
    std::condition_variable receiver_changed;
    std::deque<Work> queue;
    // True while the engine runs an item with the lock released, so an empty queue alone does not
    // mean idle.
    bool busy = false;
    Registers regs;
    Cable cable;
};

void run_engine(Controller* controller);

// Never destroyed: the engine runs until the process ends.
Controller& controller() {
    // The engine thread starts on the first call to any function here.
    static Controller* instance = [] {
        auto* created = new Controller;
        std::thread(run_engine, created).detach();
        return created;
    }();
    return *instance;
}

void post(Controller& c, Work work) {
    // Every caller holds c.lock; post only queues and signals, and the engine does the work later.
    c.queue.push_back(std::move(work));
    c.work_ready.notify_one();
}

template <typename Change>
void with_registers(Change change) {
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    change(c.regs);
}

uint32_t enabled_events(const Registers& regs) {
    // With message interrupts off, only the always-enabled events can raise the interrupt or be
    // taken by dispatch.
    return regs.message_interrupts ? ~0U : kAlwaysEnabled;
}

// Raises the interrupt when an enabled event is pending. The handler takes
// the events itself (see dispatch()).
void raise_pending(Controller& c) {
    {
        std::lock_guard guard(c.lock);
        // When every pending bit is disabled, nothing is raised and the bits stay latched.
        if(!(c.regs.pending & enabled_events(c.regs))) return;
    }
    host::interrupt_raise(ToviHalInterruptIdUcpd1);
}

void latch(Controller& c, uint32_t events) {
    {
        std::lock_guard guard(c.lock);
        c.regs.pending |= events;
    }
    raise_pending(c);
}

void evaluate_cc(Controller& c) {
    uint32_t events = 0;
    {
        std::lock_guard guard(c.lock);
        // With Type-C detection off nothing is measured, and vstate keeps its old levels until an
        // enable posts EvaluateCc.
        if(!c.regs.typec_enabled) return;
        for(size_t i = 0; i < 2; i++) {
            // Only lines whose level differs produce an event: a change on CC1 alone latches only
            // ToviHalUcpdEventTypeCCc1.
            if(c.regs.vstate[i] != c.cable.levels[i]) {
                c.regs.vstate[i] = c.cable.levels[i];
                events |= i == 0 ? ToviHalUcpdEventTypeCCc1 : ToviHalUcpdEventTypeCCc2;
            }
        }
    }
    if(events) latch(c, events);
}

bool receives_on(const Registers& regs, ToviHalUcpdCcLine line) {
    return regs.initialized && regs.rx_enabled && line != ToviHalUcpdCcLineNone &&
           regs.phy_line == line;
}

// Cases:
// | receiver                      | ordered set | what the firmware sees          |
// | off, or another line selected | any         | nothing                         |
// | on                            | not SOP     | nothing (not recognised)        |
// | on, DMA armed, fits           | SOP         | OrderedSet, MessageEnd          |
// | on, no DMA, too long, bad CRC | SOP         | OrderedSet, MessageEnd + Error  |
void receive(Controller& c, const FarMessage& message) {
    {
        std::lock_guard guard(c.lock);
        Registers& regs = c.regs;
        // A message needs the receiver on its line and message interrupts on; otherwise it is
        // dropped with no event.
        if(!receives_on(regs, message.line) || !regs.message_interrupts) return;
        if(message.ordered_set != ToviHalUcpdOrderedSetSop) return;
        regs.rx_ordered_set = message.ordered_set;
        // OrderedSet is raised on its own before the payload is copied, so the handler can see it
        // ahead of MessageEnd.
        regs.pending |= ToviHalUcpdEventRxOrderedSet;
    }
    raise_pending(c);
    uint32_t end = ToviHalUcpdEventRxMessageEnd;
    {
        std::lock_guard guard(c.lock);
        Registers& regs = c.regs;
        // Message interrupts are checked again because they can be turned off while the lock was
        // released for raising the ordered-set interrupt.
        if(!regs.message_interrupts) return;
        // The message ends in error if it was sent corrupted, if no buffer is armed, or if it is
        // longer than the whole buffer.
        bool error = message.corrupted || !regs.rx_buffer || message.bytes.size() > regs.rx_size;
        if(regs.rx_buffer) {
            // Only what fits in the space left is copied: with rx_size 16, rx_count 0 and a
            // 20-byte message, 16 bytes land and the message ends in RxError since 20 > 16.
            size_t count = std::min(message.bytes.size(), regs.rx_size - regs.rx_count);
            memcpy(regs.rx_buffer + regs.rx_count, message.bytes.data(), count);
            regs.rx_count += count;
        }
        if(error) end |= ToviHalUcpdEventRxError;
    }
    latch(c, end);
}

void receive_hard_reset(Controller& c, const FarHardReset& reset) {
    {
        std::lock_guard guard(c.lock);
        // A hard reset needs only the receiver on its line, not message interrupts, and its event
        // is always enabled.
        if(!receives_on(c.regs, reset.line)) return;
    }
    latch(c, ToviHalUcpdEventRxHardReset);
}

std::shared_ptr<host::UcpdFarEnd> far_end_on(Controller& c, ToviHalUcpdCcLine line) {
    std::lock_guard guard(c.lock);
    // No far end is reached when the board sends on no line or on a line other than the cable's.
    if(line == ToviHalUcpdCcLineNone || c.cable.line != line) return nullptr;
    return c.cable.far_end;
}

void transmit(Controller& c, const BoardMessage& message) {
    if(auto far_end = far_end_on(c, message.line)) {
        // The far end is called with the lock released, so it may answer through ucpd_send, which
        // only queues.
        far_end->on_message(message.ordered_set, message.bytes);
    }
    {
        std::lock_guard guard(c.lock);
        c.regs.tx_busy = false;
        // The transmitter ends every message with "sent", heard or not; the
        // flag stays latched while the message interrupts are off.
        c.regs.pending |= ToviHalUcpdEventTxMessageSent;
    }
    raise_pending(c);
}

void transmit_hard_reset(Controller& c, const BoardHardReset& reset) {
    // The board's own hard reset latches no event and leaves tx_busy as it is.
    if(auto far_end = far_end_on(c, reset.line)) far_end->on_hard_reset();
}

void run_engine(Controller* c) {
    std::unique_lock lock(c->lock);
    for(;;) {
        // The item is removed and busy set while the lock is still held, so ucpd_wait_idle never
        // sees an empty queue while work is in flight.
        c->work_ready.wait(lock, [c] { return !c->queue.empty(); });
        Work work = std::move(c->queue.front());
        c->queue.pop_front();
        c->busy = true;
        // Each handler takes the lock itself, so the engine must release it before running the
        // item.
        lock.unlock();
        std::visit(
            [c](auto& item) {
                using Item = std::decay_t<decltype(item)>;
                if constexpr(std::is_same_v<Item, EvaluateCc>) evaluate_cc(*c);
                if constexpr(std::is_same_v<Item, RaisePending>) raise_pending(*c);
                if constexpr(std::is_same_v<Item, FarMessage>) receive(*c, item);
                if constexpr(std::is_same_v<Item, FarHardReset>) receive_hard_reset(*c, item);
                if constexpr(std::is_same_v<Item, BoardMessage>) transmit(*c, item);
                if constexpr(std::is_same_v<Item, BoardHardReset>) transmit_hard_reset(*c, item);
            },
            work);
        lock.lock();
        c->busy = false;
        // Idle waiters wake only when the queue has drained, not after every item.
        if(c->queue.empty()) c->idle.notify_all();
    }
}

// The controller's interrupt: takes the enabled pending events, as the
// handler reads and clears the status register, and hands them on.
void dispatch(void*) {
    Controller& c = controller();
    ToviHalUcpdCallback callback;
    void* context;
    uint32_t events;
    {
        std::lock_guard guard(c.lock);
        // Only enabled bits are taken and cleared: with message interrupts off, a pending
        // TxMessageSent stays for a later dispatch.
        events = c.regs.pending & enabled_events(c.regs);
        c.regs.pending &= ~events;
        callback = c.regs.callback;
        context = c.regs.context;
    }
    // The callback runs after the lock is released, so it can call the functions here that take
    // the lock.
    if(callback && events) callback(events, context);
}

void check_initialized(const Registers& regs) {
    tovi_check(regs.initialized);
}

void set_receiver(bool enabled) {
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    check_initialized(c.regs);
    c.regs.rx_enabled = enabled;
    // Wakes ucpd_wait_receiver.
    c.receiver_changed.notify_all();
}

}  // namespace

extern "C" {

void tovi_hal_ucpd_init(ToviHalDmaChannel rx_dma_channel, ToviHalDmaChannel tx_dma_channel) {
    // Stops the system unless both channels are lent.
    (void)tovi_hal_dma_get_gpdma_interrupt_id(rx_dma_channel);
    (void)tovi_hal_dma_get_gpdma_interrupt_id(tx_dma_channel);
    // The receive and transmit channels must differ.
    tovi_check(rx_dma_channel != tx_dma_channel);
    tovi_hal_gpio_init_simple(&gpio_ucpd_cc1, GpioModeAnalog);
    tovi_hal_gpio_init_simple(&gpio_ucpd_cc2, GpioModeAnalog);
    tovi_hal_bus_enable(ToviHalBusUcpd1);
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    Registers& regs = c.regs;
    tovi_check(!regs.initialized);
    regs.initialized = true;
    // Init changes the termination from dead battery to sink and starts Type-C detection.
    regs.termination = host::UcpdTermination::Sink;
    regs.typec_enabled = true;
    // The detectors' first measurement, and its events cleared.
    regs.vstate = c.cable.levels;
    regs.pending = 0;
}

void tovi_hal_ucpd_deinit(void) {
    // The callback and interrupt handler are removed before the registers are reset.
    tovi_hal_ucpd_set_callback(nullptr, nullptr);
    with_registers([](Registers& regs) {
        check_initialized(regs);
        // The new state keeps only the termination and the last measured levels. Everything else
        // returns to its default, including initialized, so calls that check initialization stop
        // the system until init runs again.
        Registers off;
        off.termination = regs.termination;
        off.vstate = regs.vstate;
        regs = off;
    });
    // The receiver now reads as off, so any waiter for that state is woken.
    controller().receiver_changed.notify_all();
    tovi_hal_bus_disable(ToviHalBusUcpd1);
}

void tovi_hal_ucpd_set_callback(ToviHalUcpdCallback callback, void* context) {
    bool installed = false;
    with_registers([&](Registers& regs) { installed = regs.callback != nullptr; });
    // Only installing where none is installed, or removing an installed one, changes anything.
    // Installing while one is installed stops the system at the check, and removing when none is
    // installed simply returns.
    if(installed == (callback != nullptr)) {
        // Replacing a handler, or removing none: the interrupt stays as it is.
        tovi_check(!callback);
        return;
    }
    if(callback) {
        // The callback is stored before the interrupt is hooked, so the first dispatch finds it.
        with_registers([&](Registers& regs) {
            regs.callback = callback;
            regs.context = context;
        });
        tovi_hal_interrupt_set_isr_ex(ToviHalInterruptIdUcpd1, ToviHalInterruptPriorityHighest,
                                      dispatch, nullptr);
    } else {
        // Removed with interrupts masked by the interrupt controller, so the
        // handler is not running when the callback goes.
        tovi_hal_interrupt_set_isr(ToviHalInterruptIdUcpd1, nullptr, nullptr);
        with_registers([](Registers& regs) {
            regs.callback = nullptr;
            regs.context = nullptr;
        });
    }
}

void tovi_hal_ucpd_get_cc_levels(ToviHalUcpdCcLevel* cc1, ToviHalUcpdCcLevel* cc2) {
    tovi_check(cc1 && cc2);
    with_registers([&](Registers& regs) {
        check_initialized(regs);
        *cc1 = regs.vstate[0];
        *cc2 = regs.vstate[1];
    });
}

void tovi_hal_ucpd_typec_enable(void) {
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    check_initialized(c.regs);
    c.regs.typec_enabled = true;
    // The detectors measure again: a state that changed meanwhile is an event.
    post(c, EvaluateCc{});
}

void tovi_hal_ucpd_typec_disable(void) {
    with_registers([](Registers& regs) {
        check_initialized(regs);
        // Disabling only stops measurement; events already pending stay latched.
        regs.typec_enabled = false;
    });
}

void tovi_hal_ucpd_set_cc_line(ToviHalUcpdCcLine line) {
    // Values beyond CC2 stop the system. With None selected, nothing is received and transmissions
    // reach no far end.
    tovi_check(line <= ToviHalUcpdCcLine2);
    with_registers([line](Registers& regs) {
        check_initialized(regs);
        regs.phy_line = line;
    });
}

void tovi_hal_ucpd_rx_enable(void) {
    set_receiver(true);
}

void tovi_hal_ucpd_rx_disable(void) {
    set_receiver(false);
}

void tovi_hal_ucpd_message_interrupts_enable(void) {
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    check_initialized(c.regs);
    c.regs.message_interrupts = true;
    // A transmission that ended while they were off is reported now.
    post(c, RaisePending{});
}

void tovi_hal_ucpd_message_interrupts_disable(void) {
    with_registers([](Registers& regs) {
        check_initialized(regs);
        regs.message_interrupts = false;
        // All pending message events are dropped except TxMessageSent, which stays latched and is
        // raised once message interrupts are enabled again.
        regs.pending &= kAlwaysEnabled | ToviHalUcpdEventTxMessageSent;
    });
}

void tovi_hal_ucpd_rx_dma_start(uint8_t* buffer, size_t size) {
    // Arming resets rx_count, so the next message lands at the buffer's start.
    tovi_check(buffer && size > 0);
    with_registers([&](Registers& regs) {
        check_initialized(regs);
        regs.rx_buffer = buffer;
        regs.rx_size = size;
        regs.rx_count = 0;
    });
}

size_t tovi_hal_ucpd_rx_dma_stop(void) {
    size_t count = 0;
    with_registers([&](Registers& regs) {
        check_initialized(regs);
        // Returns the bytes received since the buffer was armed and disarms it, so later messages
        // end in RxError until it is armed again.
        count = regs.rx_count;
        regs.rx_buffer = nullptr;
        regs.rx_size = 0;
        regs.rx_count = 0;
    });
    return count;
}

ToviHalUcpdOrderedSet tovi_hal_ucpd_get_rx_ordered_set(void) {
    ToviHalUcpdOrderedSet ordered_set = ToviHalUcpdOrderedSetSop;
    with_registers([&](Registers& regs) {
        check_initialized(regs);
        ordered_set = regs.rx_ordered_set;
    });
    return ordered_set;
}

void tovi_hal_ucpd_tx_start(ToviHalUcpdOrderedSet ordered_set, const uint8_t* data, size_t length) {
    // Messages carry 1 to kMessageMax bytes.
    tovi_check(data && length > 0 && length <= kMessageMax);
    tovi_check(ordered_set <= ToviHalUcpdOrderedSetSopExt2);
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    check_initialized(c.regs);
    tovi_check(!c.regs.tx_busy);
    c.regs.tx_busy = true;
    // The bytes are copied into the queued item, so the caller's buffer can be reused at once. The
    // line is the one selected now, not when the engine runs.
    post(c, BoardMessage{c.regs.phy_line, ordered_set, std::vector<uint8_t>(data, data + length)});
}

void tovi_hal_ucpd_tx_hard_reset(void) {
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    check_initialized(c.regs);
    // tx_busy is not checked, so a hard reset can be queued behind a message in progress.
    post(c, BoardHardReset{c.regs.phy_line});
}

}  // extern "C"

namespace host {

void ucpd_attach(std::shared_ptr<UcpdFarEnd> far_end, ToviHalUcpdCcLine line) {
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    // Attaching posts no EvaluateCc; CC level changes come from ucpd_set_cc_levels or detach.
    c.cable.far_end = std::move(far_end);
    c.cable.line = line;
}

void ucpd_detach() {
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    // The far end, line and levels are all cleared, and the engine then reports any line whose
    // level changed.
    c.cable = Cable{};
    post(c, EvaluateCc{});
}

void ucpd_set_cc_levels(ToviHalUcpdCcLevel cc1, ToviHalUcpdCcLevel cc2) {
    tovi_check(cc1 <= ToviHalUcpdCcLevel3000ma && cc2 <= ToviHalUcpdCcLevel3000ma);
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    c.cable.levels = {cc1, cc2};
    post(c, EvaluateCc{});
}

void ucpd_send(ToviHalUcpdOrderedSet ordered_set, std::span<const uint8_t> bytes, bool corrupted) {
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    // The message is tagged with the cable's current line; on no line, receives_on drops it.
    post(c, FarMessage{c.cable.line, ordered_set, {bytes.begin(), bytes.end()}, corrupted});
}

void ucpd_send_hard_reset() {
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    post(c, FarHardReset{c.cable.line});
}

void ucpd_wait_idle() {
    // Must not be called from an interrupt or with interrupts masked.
    tovi_check(!port_in_isr() && !port_irq_masked());
    Controller& c = controller();
    std::unique_lock lock(c.lock);
    c.idle.wait(lock, [&c] { return c.queue.empty() && !c.busy; });
}

UcpdTermination ucpd_termination() {
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    return c.regs.termination;
}

bool ucpd_receiver_enabled() {
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    return c.regs.initialized && c.regs.rx_enabled;
}

bool ucpd_wait_receiver(bool enabled, std::chrono::milliseconds timeout) {
    Controller& c = controller();
    std::unique_lock lock(c.lock);
    return c.receiver_changed.wait_for(
        lock, timeout, [&] { return (c.regs.initialized && c.regs.rx_enabled) == enabled; });
}

void ucpd_reset() {
    // Waits for the engine to drain before removing the callback and resetting the state.
    ucpd_wait_idle();
    bool installed = false;
    with_registers([&](Registers& regs) { installed = regs.callback != nullptr; });
    if(installed) tovi_hal_ucpd_set_callback(nullptr, nullptr);
    Controller& c = controller();
    std::lock_guard guard(c.lock);
    // Registers and cable return to their defaults: initialized false, dead-battery termination
    // and no far end.
    c.regs = Registers{};
    c.cable = Cable{};
}

}  // namespace host
