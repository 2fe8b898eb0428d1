/*
 * Lends general-purpose DMA channels on the host build and tracks the lent ones in a bitset that
 * is only touched inside critical sections. Init enables both DMA bus clocks and clears every lent
 * bit. Allocation hands out the lowest free channel. Freeing and interrupt lookup crash unless the
 * channel is in range and currently lent.
 */
#include "tovi_hal_dma.h"

#include <bitset>

#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi_hal_bus.h"

namespace {

// Changed and read inside critical sections only.
std::bitset<TOVI_HAL_DMA_GPDMA_CHANNEL_COUNT> g_lent;

// Runs `access` on a lent channel inside a critical section.
template <typename Access>
void with_lent_channel(ToviHalDmaChannel channel, Access access) {
    if(channel >= TOVI_HAL_DMA_GPDMA_CHANNEL_COUNT) tovi_crash("Invalid GPDMA channel");
    TOVI_CRITICAL_ENTER();
    if(!g_lent.test(channel)) tovi_crash("GPDMA channel is not allocated");
    access();
    TOVI_CRITICAL_EXIT();
}

}  // namespace

extern "C" {

void tovi_hal_dma_init_early(void) {
    tovi_hal_bus_enable(ToviHalBusGpdma1);
    tovi_hal_bus_enable(ToviHalBusLpdma1);
    TOVI_CRITICAL_ENTER();
    g_lent.reset();
    TOVI_CRITICAL_EXIT();
}

bool tovi_hal_dma_allocate_gpdma_channel(ToviHalDmaChannel* channel) {
    tovi_check(channel);
    bool found = false;
    TOVI_CRITICAL_ENTER();
    // The scan stops at the first free bit, so with channels 0 and 1 lent the caller gets 2; when
    // every channel is lent it returns false and leaves *channel untouched.
    for(ToviHalDmaChannel candidate = 0; candidate < g_lent.size() && !found; candidate++) {
        if(!g_lent.test(candidate)) {
            g_lent.set(candidate);
            *channel = candidate;
            found = true;
        }
    }
    TOVI_CRITICAL_EXIT();
    return found;
}

void tovi_hal_dma_free_gpdma_channel(ToviHalDmaChannel channel) {
    with_lent_channel(channel, [channel] { g_lent.reset(channel); });
}

ToviHalInterruptId tovi_hal_dma_get_gpdma_interrupt_id(ToviHalDmaChannel channel) {
    with_lent_channel(channel, [] {});
    // Channel n maps to the channel-0 interrupt id plus n, e.g. channel 3 gives
    // ToviHalInterruptIdGpdma1Channel0 + 3.
    return static_cast<ToviHalInterruptId>(ToviHalInterruptIdGpdma1Channel0 + channel);
}

}  // extern "C"
