#include "tovi_hal_debug.h"

// The host build is always debuggable: nothing to switch.
extern "C" void tovi_hal_debug_enable(void) {}

extern "C" void tovi_hal_debug_disable(void) {}
