/*
 * Tests the GPDMA channel pool and the peripheral bus gates on the host. Channels are taken until
 * the pool refuses, then checked for duplicates and mapped to their interrupts, given back and
 * taken again. Interrupt lookups and frees on channels not lent, or beyond the controller, stop
 * the system. Bus tests show that the gate is a plain on/off flag and that a reset is counted by
 * host::bus_reset_count without touching the gate.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "host_bus.h"
#include "test_runtime.h"
#include "tovi_hal_bus.h"
#include "tovi_hal_dma.h"

TEST(Dma, LendsEveryChannelOnceThenRefuses) {
    std::vector<ToviHalDmaChannel> lent;
    ToviHalDmaChannel channel = 0;
    // The loop ends at the first refusal, so lent holds everything the pool had; the set then
    // proves no channel came out twice.
    while(tovi_hal_dma_allocate_gpdma_channel(&channel))
        lent.push_back(channel);
    EXPECT_EQ(lent.size(), TOVI_HAL_DMA_GPDMA_CHANNEL_COUNT);
    EXPECT_EQ(std::set<ToviHalDmaChannel>(lent.begin(), lent.end()).size(), lent.size());

    for(ToviHalDmaChannel each : lent) {
        // A channel's interrupt id is GPDMA1 channel 0's id offset by the channel number.
        EXPECT_EQ(tovi_hal_dma_get_gpdma_interrupt_id(each),
                  static_cast<ToviHalInterruptId>(ToviHalInterruptIdGpdma1Channel0 + each));
    }

    // A channel given back is lent again.
    tovi_hal_dma_free_gpdma_channel(lent[5]);
    // Only the freed channel is available, so this allocation must return it, and the next one
    // must fail.
    ASSERT_TRUE(tovi_hal_dma_allocate_gpdma_channel(&channel));
    EXPECT_EQ(channel, lent[5]);
    EXPECT_FALSE(tovi_hal_dma_allocate_gpdma_channel(&channel));

    // Everything is given back so later tests in the same process find a full pool.
    for(ToviHalDmaChannel each : lent)
        tovi_hal_dma_free_gpdma_channel(each);
}

TEST(Dma, InterruptOfAChannelNotLentStopsTheSystem) {
    // Channel 3 has not been lent within this test, so the lookup hits the allocation check rather
    // than the range check.
    EXPECT_CRASH(tovi_hal_dma_get_gpdma_interrupt_id(3), "GPDMA channel is not allocated");
}

TEST(Dma, FreeingAChannelNotLentStopsTheSystem) {
    EXPECT_CRASH(tovi_hal_dma_free_gpdma_channel(3), "GPDMA channel is not allocated");
}

TEST(Dma, AChannelOutsideTheControllerStopsTheSystem) {
    EXPECT_CRASH(tovi_hal_dma_get_gpdma_interrupt_id(TOVI_HAL_DMA_GPDMA_CHANNEL_COUNT),
                 "Invalid GPDMA channel");
    EXPECT_CRASH(tovi_hal_dma_free_gpdma_channel(TOVI_HAL_DMA_GPDMA_CHANNEL_COUNT),
                 "Invalid GPDMA channel");
}

TEST(Bus, GateFollowsTheLastEnableOrDisable) {
    tovi_hal_bus_enable(ToviHalBusLptim3);
    // A second enable is not counted: the single disable below still turns the gate off.
    tovi_hal_bus_enable(ToviHalBusLptim3);
    EXPECT_TRUE(tovi_hal_bus_is_enabled(ToviHalBusLptim3));
    tovi_hal_bus_disable(ToviHalBusLptim3);
    EXPECT_FALSE(tovi_hal_bus_is_enabled(ToviHalBusLptim3));
    tovi_hal_bus_disable(ToviHalBusLptim3);
    EXPECT_FALSE(tovi_hal_bus_is_enabled(ToviHalBusLptim3));
}

TEST(Bus, ResetIsCountedAndLeavesTheGate) {
    tovi_hal_bus_enable(ToviHalBusUcpd1);
    // The count is read first rather than assumed zero, because earlier resets in the process add
    // to it.
    uint32_t before = host::bus_reset_count(ToviHalBusUcpd1);
    tovi_hal_bus_reset(ToviHalBusUcpd1);
    EXPECT_EQ(host::bus_reset_count(ToviHalBusUcpd1), before + 1);
    EXPECT_TRUE(tovi_hal_bus_is_enabled(ToviHalBusUcpd1));
    // Turned off again so the gate does not stay on for later tests.
    tovi_hal_bus_disable(ToviHalBusUcpd1);
}

TEST(Bus, APeripheralOutsideTheTableStopsTheSystem) {
    // ToviHalBusMax is one past the last table entry, so the range check fires.
    EXPECT_CRASH(tovi_hal_bus_enable(ToviHalBusMax), "tovi_check failed");
}
