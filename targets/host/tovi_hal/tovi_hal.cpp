#include "tovi_hal.h"

#include "tovi_hal_bus.h"
#include "tovi_hal_cortex.h"
#include "tovi_hal_dma.h"
#include "tovi_hal_flash.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_i2c.h"
#include "tovi_hal_interrupt.h"
#include "tovi_hal_nvm.h"
#include "tovi_hal_os.h"
#include "tovi_hal_sai.h"
#include "tovi_hal_sdmmc.h"
#include "tovi_hal_serial_control.h"
#include "tovi_hal_spi.h"

// The board's order of bring-up. Steps with nothing to do on the host (the
// clock tree, memory protection, the USB pins and clocks) keep no call.

extern "C" void tovi_hal_init_early(void) {
    tovi_hal_cortex_init_early();
    tovi_hal_bus_init_early();
    tovi_hal_dma_init_early();
    tovi_hal_gpio_init_early();
    tovi_hal_os_init();
    tovi_hal_spi_config_init_early();
    tovi_hal_i2c_init_early();
    // Last: it sets the log level.
    tovi_hal_nvm_init_early();
}

extern "C" void tovi_hal_init(void) {
    tovi_hal_nvm_init();
    tovi_hal_sdmmc_init(false);
    tovi_hal_serial_control_init();
    tovi_hal_interrupt_init();
    tovi_hal_flash_init();
    tovi_hal_spi_config_init();
    tovi_hal_i2c_init();
    tovi_hal_sai_init();
}
