#pragma once

// The NS4168 mono class-D amplifier. Its one control line is low while the
// amplifier is off; at power-on a train of pulses on it selects the
// high-pass filter.

#include <stdint.h>

#include "tovi_hal_gpio.h"

#ifdef __cplusplus
extern "C" {
#endif

// The high-pass filter's corner, as the number of pulses that selects it.
typedef enum {
    Ns4168Hpf_28Hz = 1,
    Ns4168Hpf_40Hz = 3,
    Ns4168Hpf_65Hz = 4,
    Ns4168Hpf_120Hz = 5,
    Ns4168Hpf_240Hz = 6,
    Ns4168Hpf_458Hz = 7,
    Ns4168Hpf_910Hz = 8,
    Ns4168Hpf_1820Hz = 9,
    Ns4168Hpf_3500Hz = 10,
    Ns4168Hpf_6600Hz = 11,
    Ns4168Hpf_20Hz = 12,
} Ns4168Hpf;

typedef struct NS4168 NS4168;

// The amplifier on `control_pin`, which must outlive it.
NS4168* ns4168_alloc(const GpioPin* control_pin);
void ns4168_free(NS4168* amplifier);

// Drives the line low (amplifier off), then makes it a push-pull output.
void ns4168_init(NS4168* amplifier);

// Low for 120 us, then `hpf` rising edges 10 us apart, then 10 ms for the
// amplifier to settle. Waits without the scheduler.
void ns4168_power_on(NS4168* amplifier, Ns4168Hpf hpf);
void ns4168_power_off(NS4168* amplifier);

#ifdef __cplusplus
}
#endif
