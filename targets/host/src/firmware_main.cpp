// The reset sequence: core runtime, early hardware, then either the update
// path or the kernel with the Init thread, which brings up the rest.

#include "firmware_main.h"

#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"
#include "tovi/core/thread.h"
#include "tovi/quintor.h"
#include "tovi/tovi.h"
#include "tovi_hal.h"
#include "tovi_hal_nvm.h"
#include "tovi_hal_power.h"
#include "tovi_hal_serial_control.h"

namespace {

constexpr const char* kTag = "Quintor";
constexpr uint32_t kInitStackSize = 4096;
constexpr uint32_t kUpdateBootDelayMs = 200;
constexpr uint32_t kLogBaud = 230400;

int32_t init_task(void*) {
    tovi_hal_init();
    tovi_hal_serial_control_set_logging_config(ToviHalSerialIdUsart6, kLogBaud);
    quintor_init();
    tovi_background();
}

__attribute__((noreturn)) void boot_to_update() {
    // The kernel does not run yet: this spins.
    tovi_delay_ms(kUpdateBootDelayMs);
    // Back to normal before anything else: a failing update must never trap
    // the device in a reset loop.
    tovi_hal_nvm_set_boot_mode(ToviHalNvmBootModeNormal);
    TOVI_LOG_I(kTag, "Update boot is not available in this build yet, restarting");
    tovi_hal_power_reset();
}

}  // namespace

extern "C" void firmware_main(void) {
    tovi_init();
    tovi_hal_init_early();

    ToviThread* init = tovi_thread_alloc_ex("Init", kInitStackSize, init_task, nullptr);
    tovi_thread_set_priority(init, ToviThreadPriorityInit);

    if(tovi_hal_nvm_get_boot_mode() == ToviHalNvmBootModeUpdate) boot_to_update();

    tovi_thread_start(init);
    tovi_run();
    tovi_crash("Kernel is Dead");
}
