/*
 * Puts an SSD1320 model on the back display's SPI handle and pins, and keeps it with its optional
 * frame-pulse thread in one locked board record. In Running mode, the model's scanning changes and
 * the fr pin's arming feed a FrameSignal. Its thread sleeps until both hold, then pulses fr once a
 * frame period. Attach wires every listener before publishing the model, and detach takes the
 * record under the lock and unhooks the rest outside it.
 */
#include "back_panel.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "host_clock.h"
#include "host_gpio.h"
#include "host_spi.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_spi.h"

namespace sim {
namespace {

// 16666 microseconds: 1000000 / 60 in integer division, one frame at 60 a second.
constexpr uint64_t kFramePeriodUs = 1000000 / 60;

// Pulses the frame-signal line while the panel scans; sleeps otherwise.
class FrameSignal {
public:
    // thread_ is declared last, so the mutex, condition and flags are built before run() starts on
    // them.
    FrameSignal() : thread_([this] { run(); }) {}
    // stop_ is set under the lock so run() sees it in either wait; join then waits for the loop to
    // leave.
    ~FrameSignal() {
        {
            std::lock_guard guard(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    FrameSignal(const FrameSignal&) = delete;
    FrameSignal& operator=(const FrameSignal&) = delete;

    void set_scanning(bool scanning) {
        {
            std::lock_guard guard(lock_);
            scanning_ = scanning;
        }
        changed_.notify_all();
    }
    // The firmware listens to the pulses (it arms the line only while a
    // frame waits): without a listener the thread sleeps, so a still
    // picture costs the simulator nothing.
    void set_armed(bool armed) {
        {
            std::lock_guard guard(lock_);
            armed_ = armed;
        }
        changed_.notify_all();
    }

private:
    void run() {
        std::unique_lock guard(lock_);
        while(!stop_) {
            if(!scanning_ || !armed_) {
                changed_.wait(guard, [this] { return stop_ || (scanning_ && armed_); });
                continue;
            }
            auto period = host::clock_real_duration_us(kFramePeriodUs);
            // Returns early, without a pulse, when stopped or when scanning or arming drops; the
            // loop then decides again.
            if(changed_.wait_for(guard, period, [this] { return stop_ || !scanning_ || !armed_; }))
                continue;
            // The lock is let go for the pulse so the setters are not held off while the pin is
            // driven.
            guard.unlock();
            host::gpio_drive_from_outside(&gpio_back_display_fr, true);
            host::gpio_drive_from_outside(&gpio_back_display_fr, false);
            guard.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    bool scanning_ = false;
    bool armed_ = false;
    bool stop_ = false;
    std::thread thread_;
};

struct Board {
    std::mutex lock;
    std::shared_ptr<Ssd1320Model> model;
    std::shared_ptr<FrameSignal> frame_signal;
};

Board& board() {
    static Board b;
    return b;
}

}  // namespace

std::shared_ptr<Ssd1320Model> back_panel_attach(BackPanelFrameSignal frame_signal) {
    // The old model's listeners and thread go before the new ones are hooked.
    back_panel_detach();
    auto model = std::make_shared<Ssd1320Model>();
    std::shared_ptr<FrameSignal> pulses;
    if(frame_signal == BackPanelFrameSignal::Running) {
        pulses = std::make_shared<FrameSignal>();
        // Weak: a change told while the panel is taken off must not keep
        // the pulses' thread alive.
        std::weak_ptr<FrameSignal> weak_pulses = pulses;
        model->on_scanning_change([weak_pulses](bool scanning) {
            if(auto signal = weak_pulses.lock()) signal->set_scanning(scanning);
        });
        host::gpio_set_armed_listener(&gpio_back_display_fr, [weak_pulses](bool armed) {
            if(auto signal = weak_pulses.lock()) signal->set_armed(armed);
        });
        // The listener is hooked only now, so the line's present arming is read once.
        pulses->set_armed(host::gpio_interrupt_armed(&gpio_back_display_fr));
    }
    // Starts fr low so the first pulse is a rising edge.
    host::gpio_drive_from_outside(&gpio_back_display_fr, false);
    std::weak_ptr<Ssd1320Model> weak = model;
    host::gpio_set_drive_listener(&gpio_back_display_vcc_en, [weak](host::GpioDrive drive) {
        if(auto attached = weak.lock()) attached->set_powered(drive == host::GpioDrive::High);
    });
    model->set_powered(host::gpio_drive(&gpio_back_display_vcc_en) == host::GpioDrive::High);
    {
        std::lock_guard guard(board().lock);
        board().model = model;
        board().frame_signal = std::move(pulses);
    }
    host::spi_attach(&tovi_hal_spi_bus_handle_back_display, model, &gpio_back_display_dc);
    return model;
}

std::shared_ptr<Ssd1320Model> back_panel_model() {
    std::lock_guard guard(board().lock);
    return board().model;
}

void back_panel_pulse_frame_signal() {
    host::gpio_drive_from_outside(&gpio_back_display_fr, true);
    host::gpio_drive_from_outside(&gpio_back_display_fr, false);
    host::gpio_wait_interrupts();
}

void back_panel_detach() {
    std::shared_ptr<Ssd1320Model> model;
    std::shared_ptr<FrameSignal> pulses;
    {
        // Both are moved out under the lock, so a second detach finds null and returns.
        std::lock_guard guard(board().lock);
        model = std::move(board().model);
        pulses = std::move(board().frame_signal);
    }
    if(!model) return;
    host::spi_detach(&tovi_hal_spi_bus_handle_back_display);
    host::gpio_set_drive_listener(&gpio_back_display_vcc_en, {});
    host::gpio_set_armed_listener(&gpio_back_display_fr, {});
    model->on_scanning_change({});
    // The last owner is dropped here, so ~FrameSignal joins its thread; the listeners holding weak
    // references were cleared first.
    pulses.reset();
    host::gpio_release_from_outside(&gpio_back_display_fr);
}

}  // namespace sim
