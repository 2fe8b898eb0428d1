// The LED matrix's refresh hardware on the simulated board. One board thread
// plays the timers and both DMA channels, and sleeps while nothing it would
// do can be seen: the scan's lines are not observed while its interrupts are
// off (a still picture costs nothing), and the data DMA runs only when
// started. Times are kernel time from the scan's start.

#include "tovi_hal_led_matrix.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "host_clock.h"
#include "host_gpio.h"
#include "host_interrupt.h"
#include "host_kernel.h"
#include "host_led_matrix.h"
#include "tovi/core/check.h"
#include "tovi_hal_gpio.h"

namespace {

constexpr uint64_t kLineUs = 18;  // 180 counts at 10 MHz
// One line time per scan line: with 24 lines a frame is 432 us.
constexpr uint64_t kScanFrameUs = kLineUs * TOVI_HAL_LED_MATRIX_SCAN_LINES;
// Compare channel 1 at count 170 of 180.
constexpr uint64_t kCompareUs = 17;
// Four clock cycles a byte at 20 MHz: 0.2 us a byte.
constexpr uint64_t kBytesPerFiveUs = 25;
// The line timer's interrupt line, above the board's other sources.
constexpr int32_t kLineTimerException = 16 + 45;

// A null function makes call deliver nothing.
struct Callback {
    ToviHalLedMatrixCallback function = nullptr;
    void* context = nullptr;
};

// Plays the refresh hardware on its own thread. All fields are guarded by lock_, and changed_ is
// notified on each change that affects scheduling so run recomputes its next event.
class Refresh {
public:
    // thread_ is declared last, so every other member is initialized before run starts.
    Refresh() : thread_([this] { run(); }) {}
    // Sets stop_ under the lock and wakes run from any wait, so the join returns.
    ~Refresh() {
        {
            std::lock_guard guard(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Refresh(const Refresh&) = delete;
    Refresh& operator=(const Refresh&) = delete;

    // Stops the scan and disables both interrupts without notifying; run rechecks the flags when
    // its current wait ends and delivers nothing for them.
    void scan_init(const uint8_t* table, ToviHalDmaChannel channel, Callback compare) {
        std::lock_guard guard(lock_);
        scan_table_ = table;
        scan_channel_ = channel;
        compare_ = compare;
        scan_running_ = false;
        block_irq_ = compare_irq_ = false;
    }
    // The start time is the origin of every scan event time in next_event. The table goes to the
    // sink after the lock is released, because give_scan_table takes lock_ itself.
    void scan_start() {
        std::shared_ptr<host::LedMatrixSink> sink;
        {
            std::lock_guard guard(lock_);
            tovi_check(scan_table_);
            scan_running_ = true;
            scan_start_us_ = host::clock_microseconds();
            sink = sink_;
        }
        give_scan_table(sink);
        changed_.notify_all();
    }
    // Once wait_out_interrupt returns on a caller's thread, no compare callback or block interrupt
    // is still running.
    void scan_deinit() {
        std::shared_ptr<host::LedMatrixSink> sink;
        {
            std::unique_lock guard(lock_);
            scan_running_ = block_irq_ = compare_irq_ = false;
            scan_table_ = nullptr;
            sink = sink_;
            wait_out_interrupt(guard);
        }
        // No line is selected any more.
        if(sink) {
            // The sink gets the same filler that give_scan_table uses when no scan runs.
            std::array<uint8_t, TOVI_HAL_LED_MATRIX_SCAN_LINES> off{};
            off.fill(0x20);
            sink->set_scan_table(off.data());
        }
        changed_.notify_all();
    }
    // Notifying makes run recompute, since enabling either interrupt can create the next event.
    void set_block_irq(bool enable) {
        {
            std::lock_guard guard(lock_);
            block_irq_ = enable;
        }
        changed_.notify_all();
    }
    void set_compare_irq(bool enable) {
        {
            std::lock_guard guard(lock_);
            compare_irq_ = enable;
        }
        changed_.notify_all();
    }
    // Nothing is scheduled until dma_start, so no notification is needed.
    void data_init(ToviHalDmaChannel channel) {
        std::lock_guard guard(lock_);
        data_channel_ = channel;
        data_on_ = true;
    }
    // Drops a pending transfer so it is never fed or raised, and waits out one being fed or
    // delivered.
    void data_deinit() {
        std::unique_lock guard(lock_);
        data_on_ = false;
        dma_.reset();
        wait_out_interrupt(guard);
    }
    // A single byte is fed at once, with no DMA timing and no interrupt.
    void data_put(uint8_t byte) {
        std::shared_ptr<host::LedMatrixSink> sink;
        {
            std::lock_guard guard(lock_);
            tovi_check(data_on_);
            sink = sink_;
        }
        if(sink) {
            sink->feed(&byte, 1);
            sink->end_of_stream();
        }
    }
    // The caller's buffer is not copied; it is read at completion, so it must stay valid until
    // then. At 0.2 us a byte, 100 bytes finish 20 us later; integer division makes 4 bytes due at
    // once.
    void dma_start(const uint8_t* data, size_t size) {
        {
            std::lock_guard guard(lock_);
            tovi_check(data_on_ && !dma_);
            dma_ = Dma{data, size, host::clock_microseconds() + size * 5 / kBytesPerFiveUs};
        }
        changed_.notify_all();
    }
    // A new sink receives the current table at once; a null sink receives nothing.
    void attach(std::shared_ptr<host::LedMatrixSink> sink) {
        {
            std::lock_guard guard(lock_);
            sink_ = sink;
        }
        give_scan_table(sink);
    }

private:
    struct Dma {
        const uint8_t* data;
        size_t size;
        uint64_t end_us;
    };

    // Takes lock_ itself, so callers must not hold it. It copies SCAN_LINES bytes from the live
    // table only while a scan runs.
    void give_scan_table(const std::shared_ptr<host::LedMatrixSink>& sink) {
        if(!sink) return;
        std::array<uint8_t, TOVI_HAL_LED_MATRIX_SCAN_LINES> table{};
        table.fill(0x20);
        {
            std::lock_guard guard(lock_);
            if(scan_running_ && scan_table_) std::copy_n(scan_table_, table.size(), table.begin());
        }
        sink->set_scan_table(table.data());
    }

    // Under lock_: the next moment something observable happens.
    std::optional<uint64_t> next_event(uint64_t now) const {
        std::optional<uint64_t> next;
        // Keeps the earliest of the candidate times.
        auto consider = [&](uint64_t at) { next = next ? std::min(*next, at) : at; };
        if(dma_) consider(dma_->end_us);
        // Scan events count only while the scan runs with an interrupt enabled; otherwise the
        // thread can sleep.
        if(scan_running_ && (block_irq_ || compare_irq_)) {
            const uint64_t since = now - scan_start_us_;
            if(block_irq_) {
                // The 24th byte is requested at the start of line 23.
                const uint64_t offset = (TOVI_HAL_LED_MATRIX_SCAN_LINES - 1) * kLineUs;
                // Rounds up to the next frame. With 24 lines, offset is 414: since=500 gives
                // k=(500-414+431)/432=1, so the event is at 846. since=414 gives k=0, so a due
                // event is kept.
                uint64_t k =
                    since <= offset ? 0 : (since - offset + kScanFrameUs - 1) / kScanFrameUs;
                consider(scan_start_us_ + k * kScanFrameUs + offset);
            }
            if(compare_irq_) {
                // since=40 gives n=(40-17+17)/18=2, so the event is at 17+36=53.
                uint64_t n = since <= kCompareUs ? 0 : (since - kCompareUs + kLineUs - 1) / kLineUs;
                consider(scan_start_us_ + n * kLineUs + kCompareUs);
            }
        }
        return next;
    }

    // Under lock_. Like the hardware's, a stopped channel or timer raises
    // nothing more: an interrupt being delivered when it stops has checked
    // that it still runs, and the caller waits until it is over (unless the
    // caller is that interrupt).
    void wait_out_interrupt(std::unique_lock<std::mutex>& guard) {
        // On the board thread this would deadlock, because only that thread clears in_flight_
        // after the callback returns.
        if(std::this_thread::get_id() == thread_.get_id()) return;
        changed_.wait(guard, [this] { return !in_flight_; });
    }

    // Runs `deliver` without lock_ when `still_on` (read under lock_) holds.
    template <typename StillOn, typename Deliver>
    void deliver_interrupt(std::unique_lock<std::mutex>& guard, StillOn still_on, Deliver deliver) {
        // still_on is checked under the lock just before delivery, so an interrupt disabled after
        // its event was scheduled is dropped.
        if(still_on()) {
            in_flight_ = true;
            guard.unlock();
            deliver();
            guard.lock();
            in_flight_ = false;
            changed_.notify_all();
        }
    }

    // HostIsrScope marks interrupt context with the given exception number while the callback
    // runs.
    static void call(Callback callback, int32_t exception) {
        if(!callback.function) return;
        HostIsrScope scope(exception);
        callback.function(callback.context);
    }

    void run() {
        std::unique_lock guard(lock_);
        while(!stop_) {
            const uint64_t now = host::clock_microseconds();
            std::optional<uint64_t> next = next_event(now);
            if(!next) {
                // With nothing scheduled, the thread waits until some call notifies it.
                changed_.wait(guard);
                continue;
            }
            // A wake-up comes a little late: the event slept for is due
            // then, whatever the clock reads (the next one is never skipped).
            if(*next > now && changed_.wait_for(guard, host::clock_real_duration_us(*next - now)) ==
                                  std::cv_status::no_timeout)
                continue;
            // The scheduled time is used instead of the clock, so the modulo tests below match
            // exactly.
            const uint64_t due = *next;
            if(dma_ && dma_->end_us <= due) {
                // Copied and reset before unlocking, so the completion interrupt can start the
                // next transfer.
                Dma dma = *dma_;
                dma_.reset();
                std::shared_ptr<host::LedMatrixSink> sink = sink_;
                const ToviHalDmaChannel channel = data_channel_;
                // Set during the feed as well, so data_deinit also waits for the sink to finish.
                in_flight_ = true;
                guard.unlock();
                if(sink) {
                    sink->feed(dma.data, dma.size);
                    sink->end_of_stream();
                }
                guard.lock();
                in_flight_ = false;
                deliver_interrupt(
                    guard, [this] { return data_on_; },
                    [channel] {
                        host::interrupt_raise(tovi_hal_dma_get_gpdma_interrupt_id(channel));
                    });
                // The sink gets the scan table again after the data; give_scan_table needs lock_
                // released.
                guard.unlock();
                give_scan_table(sink);
                guard.lock();
                changed_.notify_all();
                continue;
            }
            const uint64_t since = due - scan_start_us_;
            // For example since=53 gives 53 % 18 == 17. Block events fall on multiples of 18, such
            // as 414, so the two events never coincide.
            if(compare_irq_ && since % kLineUs == kCompareUs) {
                Callback compare = compare_;
                deliver_interrupt(
                    guard, [this] { return compare_irq_; },
                    [compare] { call(compare, kLineTimerException); });
                continue;
            }
            if(block_irq_ &&
               since % kScanFrameUs == (TOVI_HAL_LED_MATRIX_SCAN_LINES - 1) * kLineUs) {
                const ToviHalDmaChannel channel = scan_channel_;
                std::shared_ptr<host::LedMatrixSink> sink = sink_;
                deliver_interrupt(
                    guard, [this] { return block_irq_; },
                    [this, channel, sink] {
                        // The table is handed over before the handler runs, so changes the handler
                        // makes show at the next block event.
                        give_scan_table(sink);
                        host::interrupt_raise(tovi_hal_dma_get_gpdma_interrupt_id(channel));
                    });
                continue;
            }
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::shared_ptr<host::LedMatrixSink> sink_;
    // Borrowed, not owned, and read SCAN_LINES bytes at a time.
    const uint8_t* scan_table_ = nullptr;
    ToviHalDmaChannel scan_channel_ = 0;
    Callback compare_;
    bool scan_running_ = false;
    uint64_t scan_start_us_ = 0;
    bool block_irq_ = false;
    bool compare_irq_ = false;
    ToviHalDmaChannel data_channel_ = 0;
    bool data_on_ = false;
    std::optional<Dma> dma_;
    bool in_flight_ = false;  // a transfer or interrupt is delivered without lock_
    std::thread thread_;
};

// The thread starts on the first call that reaches refresh and runs until static destruction.
Refresh& refresh() {
    static Refresh r;
    return r;
}

void on_power_edge(void* context);

// lock guards only these fields and is never held across a GPIO call.
struct PowerLine {
    std::mutex lock;
    Callback callback;
    bool interrupt_enabled = false;
    bool driven_low = false;
    bool listening = false;  // our handler is on the pin
};

PowerLine& power_line() {
    static PowerLine p;
    return p;
}

// The callback is copied under the lock and called without it, so it may reattach itself without
// deadlock.
void on_power_edge(void*) {
    Callback callback;
    {
        std::lock_guard guard(power_line().lock);
        callback = power_line().callback;
    }
    if(callback.function) callback.function(callback.context);
}

}  // namespace

extern "C" {

void tovi_hal_led_matrix_scan_init(const uint8_t* scan_table,
                                   ToviHalDmaChannel channel,
                                   ToviHalLedMatrixCallback line_compare,
                                   void* context) {
    tovi_check(scan_table);
    refresh().scan_init(scan_table, channel, {line_compare, context});
}

void tovi_hal_led_matrix_scan_start(void) {
    refresh().scan_start();
}

void tovi_hal_led_matrix_scan_block_interrupt_enable(bool enable) {
    refresh().set_block_irq(enable);
}

void tovi_hal_led_matrix_line_compare_interrupt_enable(bool enable) {
    refresh().set_compare_irq(enable);
}

void tovi_hal_led_matrix_scan_deinit(void) {
    refresh().scan_deinit();
}

void tovi_hal_led_matrix_data_init(ToviHalDmaChannel channel) {
    refresh().data_init(channel);
}

void tovi_hal_led_matrix_data_put(uint8_t byte) {
    refresh().data_put(byte);
}

void tovi_hal_led_matrix_data_dma_start(const uint8_t* data, size_t size) {
    tovi_check(data && size);
    refresh().dma_start(data, size);
}

void tovi_hal_led_matrix_data_deinit(void) {
    refresh().data_deinit();
}

// The power line as an input with its pull-up and an edge interrupt on both
// edges while released, an open-drain output driven low while disabled
// (its interrupt taken off meanwhile, as the pin is no input then).
void power_pin_as_input() {
    {
        std::lock_guard guard(power_line().lock);
        // Recorded before the handler is installed, so a later init or disable removes it.
        power_line().listening = true;
    }
    tovi_hal_gpio_init(&gpio_front_display_power_en, GpioModeInterruptRiseFall, GpioPullUp,
                       GpioSpeedLow);
    tovi_hal_gpio_add_int_callback(&gpio_front_display_power_en, on_power_edge, nullptr);
    bool enabled;
    {
        std::lock_guard guard(power_line().lock);
        enabled = power_line().interrupt_enabled;
    }
    // Restores the enable state recorded while the line was driven low.
    if(!enabled) tovi_hal_gpio_disable_int_callback(&gpio_front_display_power_en);
}

// Resets both flags and takes the line back as an input with its interrupt disabled.
void tovi_hal_display_power_pin_init(void) {
    bool listening;
    {
        std::lock_guard guard(power_line().lock);
        listening = power_line().listening;
        power_line().listening = false;
    }
    // A second start (after a reset of the service) takes the pin afresh.
    if(listening) tovi_hal_gpio_remove_int_callback(&gpio_front_display_power_en);
    {
        std::lock_guard guard(power_line().lock);
        power_line().interrupt_enabled = false;
        power_line().driven_low = false;
    }
    power_pin_as_input();
}

bool tovi_hal_display_power_pin_read(void) {
    return tovi_hal_gpio_read(&gpio_front_display_power_en);
}

void tovi_hal_display_power_pin_attach_callback(ToviHalLedMatrixCallback callback, void* context) {
    std::lock_guard guard(power_line().lock);
    power_line().callback = {callback, context};
}

// While the line is driven low, the setting is only recorded; power_pin_as_input applies it when
// the line is released.
void tovi_hal_display_power_pin_interrupt_enable(void) {
    bool low;
    {
        std::lock_guard guard(power_line().lock);
        power_line().interrupt_enabled = true;
        low = power_line().driven_low;
    }
    if(!low) tovi_hal_gpio_enable_int_callback(&gpio_front_display_power_en);
}

void tovi_hal_display_power_pin_interrupt_disable(void) {
    bool low;
    {
        std::lock_guard guard(power_line().lock);
        power_line().interrupt_enabled = false;
        low = power_line().driven_low;
    }
    if(!low) tovi_hal_gpio_disable_int_callback(&gpio_front_display_power_en);
}

// Does nothing if the line is already released.
void tovi_hal_display_power_enable(void) {
    {
        std::lock_guard guard(power_line().lock);
        if(!power_line().driven_low) return;
        power_line().driven_low = false;
    }
    power_pin_as_input();
}

// Does nothing if the line is already low. The handler is removed before the pin becomes an
// output, and clearing listening stops a later init from removing it again.
void tovi_hal_display_power_disable(void) {
    {
        std::lock_guard guard(power_line().lock);
        if(power_line().driven_low) return;
        power_line().driven_low = true;
        power_line().listening = false;
    }
    tovi_hal_gpio_remove_int_callback(&gpio_front_display_power_en);
    tovi_hal_gpio_init(&gpio_front_display_power_en, GpioModeOutputOpenDrain, GpioPullUp,
                       GpioSpeedLow);
    tovi_hal_gpio_write(&gpio_front_display_power_en, false);
}

}  // extern "C"

namespace host {

void led_matrix_attach(std::shared_ptr<LedMatrixSink> sink) {
    refresh().attach(std::move(sink));
}

}  // namespace host
