#pragma once

// The clock gates of the peripherals.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ToviHalBusGpioA,
    ToviHalBusGpioB,
    ToviHalBusGpioC,
    ToviHalBusGpioD,
    ToviHalBusGpioE,
    ToviHalBusGpioF,
    ToviHalBusGpioG,
    ToviHalBusGpioH,
    ToviHalBusGpdma1,
    ToviHalBusLpdma1,
    ToviHalBusDma2d,
    ToviHalBusOctospi1,
    ToviHalBusSdmmc1,
    ToviHalBusUsart1,
    ToviHalBusUsart2,
    ToviHalBusUsart3,
    ToviHalBusUart4,
    ToviHalBusUart5,
    ToviHalBusUsart6,
    ToviHalBusLpuart1,
    ToviHalBusSpi1,
    ToviHalBusI2c1,
    ToviHalBusSai1,
    ToviHalBusLptim1,
    ToviHalBusLptim2,
    ToviHalBusLptim3,
    ToviHalBusLptim4,
    ToviHalBusUcpd1,
    ToviHalBusUsbOtgHs,
    ToviHalBusMax,
} ToviHalBus;

// Before the kernel: every gate closed.
void tovi_hal_bus_init_early(void);

// Opens or closes the peripheral's clock gate; opening an open gate or
// closing a closed one changes nothing. A peripheral outside the enumeration
// stops the system. Interrupt-safe.
void tovi_hal_bus_enable(ToviHalBus bus);
void tovi_hal_bus_disable(ToviHalBus bus);
// Puts the peripheral's registers back to their reset values; the gate stays
// as it is. Interrupt-safe.
void tovi_hal_bus_reset(ToviHalBus bus);
// Whether the gate is open. Interrupt-safe.
bool tovi_hal_bus_is_enabled(ToviHalBus bus);

#ifdef __cplusplus
}
#endif
