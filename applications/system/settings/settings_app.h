#pragma once

// The settings application. For now a screen that says so until Back is
// pressed or the thread is asked to exit.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body (the "Settings" row).
int32_t settings_app(void* context);

#ifdef __cplusplus
}
#endif
