#pragma once

// The channels of the general-purpose DMA controller, lent to the drivers
// that stream to their peripherals.

#include <stdbool.h>
#include <stdint.h>

#include "tovi_hal_interrupt.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOVI_HAL_DMA_GPDMA_CHANNEL_COUNT 16U

// A general-purpose DMA channel, 0 to 15.
typedef uint32_t ToviHalDmaChannel;

// Before the kernel: the DMA controllers' clocks on, every channel free.
void tovi_hal_dma_init_early(void);

// Lends the lowest free channel: true with it in `channel`, false when every
// channel is lent. Interrupt-safe.
bool tovi_hal_dma_allocate_gpdma_channel(ToviHalDmaChannel* channel);
// Gives a channel back. A channel that is not lent stops the system with
// "GPDMA channel is not allocated", one outside the controller with
// "Invalid GPDMA channel". Interrupt-safe.
void tovi_hal_dma_free_gpdma_channel(ToviHalDmaChannel channel);
// The interrupt of a lent channel; stops the system like the free.
// Interrupt-safe.
ToviHalInterruptId tovi_hal_dma_get_gpdma_interrupt_id(ToviHalDmaChannel channel);

#ifdef __cplusplus
}
#endif
