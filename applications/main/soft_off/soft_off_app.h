#pragma once

// Software power off, the Off position of the mode switch: asks "Power
// off?"; Ok powers the device off (refused while USB is connected, which it
// then says), Back leaves.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body (the "Software Power Off" row).
int32_t soft_off_app(void* context);

#ifdef __cplusplus
}
#endif
