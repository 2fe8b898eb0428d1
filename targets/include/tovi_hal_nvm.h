#pragma once

// The battery-backed memory: a few words that survive resets (not power
// loss): the boot mode, the flags, the fault data and the last position of
// the mode switch. Every write is read back; one that did not take stops the
// system. Not for interrupt context.

#include <stdbool.h>
#include <stdint.h>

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

// Early start: switches the memory on, resets it when its header is not
// this layout's (a fresh device, a lost backup supply), then sets the debug
// port and the log level from the debug flag: Debug when set, Info when not.
void tovi_hal_nvm_init_early(void);
void tovi_hal_nvm_init(void);

ToviHalNvmBootMode tovi_hal_nvm_get_boot_mode(void);
void tovi_hal_nvm_set_boot_mode(ToviHalNvmBootMode mode);

// A flag outside the enumeration stops the system.
bool tovi_hal_nvm_is_flag_set(ToviHalNvmFlag flag);
void tovi_hal_nvm_set_flag(ToviHalNvmFlag flag);
void tovi_hal_nvm_reset_flag(ToviHalNvmFlag flag);

// What the last fault left for the next start; the memory does not
// interpret it.
uint32_t tovi_hal_nvm_get_fault_data(void);
void tovi_hal_nvm_set_fault_data(uint32_t data);

// The last known position of the mode switch.
uint32_t tovi_hal_nvm_get_switch_pos(void);
void tovi_hal_nvm_set_switch_pos(uint32_t position);

// Every field to zero, the header rewritten.
void tovi_hal_nvm_reset(void);

#ifdef __cplusplus
}
#endif
