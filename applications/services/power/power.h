#pragma once

// The power service: battery, charger, USB input and power states. Only what
// the USB Power Delivery engine needs is declared here so far.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_POWER "power"

typedef struct Power Power;

// The USB input contract changed: `voltage` in mV, `current` in mA (what the
// board may draw). Called by the Power Delivery engine in the thread that
// runs it; queued without waiting. Not from interrupts.
void power_on_usb_pd_update(Power* power, uint32_t voltage, uint32_t current);

#ifdef __cplusplus
}
#endif
