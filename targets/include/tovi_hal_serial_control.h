#pragma once

// The owner of the serial ports: lends each port to one user at a time and
// carries the log to one of them. Requests are served one at a time by the
// thread "SerialControlDriver". Every function is for threads only (not from
// interrupts or with interrupts masked).

#include <stdint.h>

#include "tovi_hal_serial.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOVI_HAL_SERIAL_LOG_BAUD_MIN 9600U
#define TOVI_HAL_SERIAL_LOG_BAUD_MAX 4000000U

// Starts the service thread. Once, in the Init thread, before any other call
// of this module; a second call stops the system.
void tovi_hal_serial_control_init(void);

// Lends port `id` out, powered down: the borrower inits it. Null when it is
// already lent. The log port stops carrying the log until it comes back. An
// id outside the table stops the system with "Invalid serial id".
ToviHalSerialHandle* tovi_hal_serial_control_acquire(ToviHalSerialId id);

// Takes a lent port back and powers it down; the log port carries the log
// again. Releasing a port that is not lent stops the system.
void tovi_hal_serial_control_release(ToviHalSerialHandle* handle);

// Moves the log output (every log line and crash report) to port `id` at
// `baud`, 8N1; ToviHalSerialIdMax sends it nowhere. A lent port takes the
// log once it is released. An id above ToviHalSerialIdMax ("Invalid serial
// id"), a rate outside the limits or one the port cannot run stops the
// system.
void tovi_hal_serial_control_set_logging_config(ToviHalSerialId id, uint32_t baud);

#ifdef __cplusplus
}
#endif
