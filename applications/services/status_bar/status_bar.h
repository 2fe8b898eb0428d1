#pragma once

// The status bar: a column of icons at the right edge of the back display,
// above every application (the GUI's system layer): Bluetooth, WiFi, sound,
// USB and the battery with its charge. It follows the power and audio hubs
// and redraws only what changed. Record "status_bar" (no operations);
// thread "StatusBarSrv".

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_STATUS_BAR "status_bar"

typedef struct StatusBar StatusBar;

// Service thread body (the "StatusBarSrv" row of the service table).
int32_t status_bar_srv(void* context);

#ifdef __cplusplus
}
#endif
