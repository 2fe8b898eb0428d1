#pragma once

// Power and reset.

#ifdef __cplusplus
extern "C" {
#endif

// Resets the whole device; the battery-backed memory keeps its content.
__attribute__((noreturn)) void tovi_hal_power_reset(void);

#ifdef __cplusplus
}
#endif
