#include "tovi_hal.h"

#include "tovi_hal_interrupt.h"
#include "tovi_hal_nvm.h"
#include "tovi_hal_os.h"

// The board's order of bring-up; the modules without a model on the host
// yet are left out in their place.

extern "C" void tovi_hal_init_early(void) {
    tovi_hal_os_init();
    // Last: it sets the log level.
    tovi_hal_nvm_init_early();
}

extern "C" void tovi_hal_init(void) {
    tovi_hal_nvm_init();
    tovi_hal_interrupt_init();
}
