/*
 * Controls one NS4168 through a single GPIO line, and the handle holds only that pin. ns4168_init
 * makes the line a low output, which the later writes rely on. ns4168_power_on sends the
 * filter-selecting pulse train and leaves the line high, and ns4168_power_off pulls it low again.
 */
#include "ns4168.h"

#include <cstdlib>
#include <new>

#include "tovi/core/check.h"
#include "tovi_hal_cortex.h"

struct NS4168 {
    const GpioPin* pin;
};

namespace {

constexpr uint32_t kOffBeforePulsesUs = 120;
constexpr uint32_t kPulseHalfPeriodUs = 5;
constexpr uint32_t kSettleUs = 10000;

// Only the listed counts pass; 2 is missing from the enum, so a value of 2 cast to Ns4168Hpf fails
// the check in ns4168_power_on.
bool valid_hpf(Ns4168Hpf hpf) {
    switch(hpf) {
    case Ns4168Hpf_28Hz:
    case Ns4168Hpf_40Hz:
    case Ns4168Hpf_65Hz:
    case Ns4168Hpf_120Hz:
    case Ns4168Hpf_240Hz:
    case Ns4168Hpf_458Hz:
    case Ns4168Hpf_910Hz:
    case Ns4168Hpf_1820Hz:
    case Ns4168Hpf_3500Hz:
    case Ns4168Hpf_6600Hz:
    case Ns4168Hpf_20Hz:
        return true;
    }
    return false;
}

}  // namespace

extern "C" {

NS4168* ns4168_alloc(const GpioPin* control_pin) {
    tovi_check(control_pin);
    return new(malloc(sizeof(NS4168))) NS4168{control_pin};
}

void ns4168_free(NS4168* amplifier) {
    tovi_check(amplifier);
    free(amplifier);
}

void ns4168_init(NS4168* amplifier) {
    tovi_check(amplifier);
    // The latch first, so that the line never goes high on the way.
    tovi_hal_gpio_write(amplifier->pin, false);
    tovi_hal_gpio_init(amplifier->pin, GpioModeOutputPushPull, GpioPullNo, GpioSpeedLow);
}

void ns4168_power_on(NS4168* amplifier, Ns4168Hpf hpf) {
    tovi_check(amplifier);
    tovi_check(valid_hpf(hpf));
    tovi_hal_gpio_write(amplifier->pin, false);
    tovi_hal_cortex_delay_us(kOffBeforePulsesUs);
    tovi_hal_gpio_write(amplifier->pin, true);
    // The rising edge just above is the first pulse, so the loop adds hpf - 1 more. For
    // Ns4168Hpf_40Hz (3) it runs twice, giving three rising edges, and the line ends high.
    for(int pulse = 1; pulse < static_cast<int>(hpf); pulse++) {
        tovi_hal_cortex_delay_us(kPulseHalfPeriodUs);
        tovi_hal_gpio_write(amplifier->pin, false);
        tovi_hal_cortex_delay_us(kPulseHalfPeriodUs);
        tovi_hal_gpio_write(amplifier->pin, true);
    }
    tovi_hal_cortex_delay_us(kSettleUs);
}

void ns4168_power_off(NS4168* amplifier) {
    tovi_check(amplifier);
    tovi_hal_gpio_write(amplifier->pin, false);
}

}  // extern "C"
