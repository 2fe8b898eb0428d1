#pragma once

// The pins of the simulated board as the world around the processor sees
// them: what the processor puts on each line, what the outside drives onto
// it, and the resulting level. Firmware code never includes this header.
//
// A line's level: the processor's strong drive (push-pull, open-drain low)
// wins; otherwise an outside driver; otherwise the processor's pull;
// otherwise the line keeps its last level (a floating line holds its
// charge). Edges on a pin in an interrupt mode raise its interrupt line:
// the firmware's callback runs in interrupt context on the board's pin
// interrupt thread, never in the thread that caused the edge.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "tovi_hal_gpio.h"

namespace host {

// What the processor puts on a line.
enum class GpioDrive {
    None,      // analog, or input / released open drain without pull
    Low,       // push-pull low or open-drain low
    High,      // push-pull high
    PullUp,    // released, with the pull-up
    PullDown,  // released, with the pull-down
};

struct GpioNamedPin {
    const char* name;  // "gpio_audio_en"...
    const GpioPin* pin;
};

// Every named pin of the board, in the board's table order.
std::span<const GpioNamedPin> gpio_named_pins();
// A named pin by name; null when there is none.
const GpioPin* gpio_find_named_pin(const std::string& name);
// "H3" for port H pin 3.
std::string gpio_pin_label(const GpioPin* pin);
// "OutputPushPull" for GpioModeOutputPushPull...; "PullUp"...
const char* gpio_mode_name(GpioMode mode);
const char* gpio_pull_name(GpioPull pull);

GpioMode gpio_mode(const GpioPin* pin);
GpioPull gpio_pull(const GpioPin* pin);
GpioDrive gpio_drive(const GpioPin* pin);
// The level of the line.
bool gpio_level(const GpioPin* pin);

// An outside driver puts `level` on the line, or lets go of it. An edge that
// results raises the pin's interrupt line if its callback is enabled; the
// callback runs later, see gpio_wait_interrupts().
void gpio_drive_from_outside(const GpioPin* pin, bool level);
void gpio_release_from_outside(const GpioPin* pin);
// True while the pin's interrupt callback is installed and enabled: an
// outside driver with edges nobody waits for may skip them.
bool gpio_interrupt_armed(const GpioPin* pin);
// Told, in the thread of the firmware's call and outside the board's lock,
// whenever the pin's interrupt becomes armed or not. One listener per pin;
// an empty function removes it. A listener must not wait for the firmware.
using GpioArmedListener = std::function<void(bool armed)>;
void gpio_set_armed_listener(const GpioPin* pin, GpioArmedListener listener);

// Waits until every edge raised so far has been handled. Not from a pin
// callback nor with the firmware's interrupts masked.
void gpio_wait_interrupts();

// Told, in the thread of the firmware's call, whenever the processor's drive
// on the pin changes. One listener per pin; an empty function removes it. A
// listener must not wait for the firmware.
using GpioDriveListener = std::function<void(GpioDrive drive)>;
void gpio_set_drive_listener(const GpioPin* pin, GpioDriveListener listener);

// Every pin back to its state after a power-on: analog, no pull, output
// latch low, no outside driver, no callbacks, no listeners. For tests.
void gpio_reset();

}  // namespace host
