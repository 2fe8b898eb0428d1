#pragma once

// The owner of the serial ports, which also carries the log to one of them.

#include <stdint.h>

#include "tovi_hal_serial.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOVI_HAL_SERIAL_LOG_BAUD_MIN 9600U
#define TOVI_HAL_SERIAL_LOG_BAUD_MAX 4000000U

// Moves the log output (every log line and crash report) to port `id` at
// `baud`, 8N1; ToviHalSerialIdMax sends it nowhere. An id above
// ToviHalSerialIdMax or a rate outside the limits stops the system.
void tovi_hal_serial_control_set_logging_config(ToviHalSerialId id, uint32_t baud);

#ifdef __cplusplus
}
#endif
