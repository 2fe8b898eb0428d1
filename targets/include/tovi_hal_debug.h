#pragma once

// The debug port.

#ifdef __cplusplus
extern "C" {
#endif

// Keep the debug port usable in low-power states, or not.
void tovi_hal_debug_enable(void);
void tovi_hal_debug_disable(void);

#ifdef __cplusplus
}
#endif
