#pragma once

// The battery-backed memory: a few words that survive resets (not power
// loss), among them the boot mode and the debug flag. Every write is read
// back; one that did not take stops the system.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ToviHalNvmBootModeNormal = 0,
    // The next start runs the update stage.
    ToviHalNvmBootModeUpdate = 1,
} ToviHalNvmBootMode;

typedef enum {
    // Log level Debug from the next start on.
    ToviHalNvmFlagDebug = 0,
    ToviHalNvmFlagDetailedFilename = 1,
    ToviHalNvmFlagStorageFormatInternal = 2,
    ToviHalNvmFlagCount = 3,
} ToviHalNvmFlag;

// Early start: switches the memory on and sets the log level from the
// debug flag.
void tovi_hal_nvm_init_early(void);
void tovi_hal_nvm_init(void);

ToviHalNvmBootMode tovi_hal_nvm_get_boot_mode(void);
void tovi_hal_nvm_set_boot_mode(ToviHalNvmBootMode mode);

// A flag outside the enumeration stops the system.
bool tovi_hal_nvm_is_flag_set(ToviHalNvmFlag flag);
void tovi_hal_nvm_set_flag(ToviHalNvmFlag flag);
void tovi_hal_nvm_reset_flag(ToviHalNvmFlag flag);

// Every field to zero, the header rewritten.
void tovi_hal_nvm_reset(void);

#ifdef __cplusplus
}
#endif
