#pragma once

// The Orvo application, the Orvo position of the mode switch. Its timer
// screens are not built yet: for now it shows "Orvo" until Back or the exit
// signal.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body (the "Orvo" row).
int32_t orvo_app(void* context);

#ifdef __cplusplus
}
#endif
