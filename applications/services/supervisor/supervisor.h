#pragma once

// The supervisor: it watches the conditions that concern the whole device
// (the battery absent, critical or low, the card's areas missing or
// damaged, the link to the radio coprocessor lost) and shows a warning over
// everything on both displays while one holds. Storage warnings offer a
// repair on Ok that formats and restarts; a critical battery powers the
// device off after a 30-second countdown unless the charger comes in time.
// Thread "Supervisor"; no record.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Supervisor Supervisor;

// Clears the battery-backed memory, logs "Rebooting...", waits 100 ms and
// asks the power service for a normal reboot.
void supervisor_reset(Supervisor* supervisor);

// Service thread body (the "Supervisor" row of the service table).
int32_t supervisor_start(void* context);

#ifdef __cplusplus
}
#endif
