#include "tovi_hal_interrupt.h"

#include <array>
#include <utility>

#include "tovi/core/log.h"

namespace {

// The processor's system exceptions; the peripheral interrupts of the
// simulated board add their names as they are modelled.
constexpr std::array<std::pair<uint32_t, const char*>, 8> kExceptionNames{{
    {2, "NMI"},
    {3, "HardFault"},
    {4, "MemManage"},
    {5, "BusFault"},
    {6, "UsageFault"},
    {11, "SVCall"},
    {14, "PendSV"},
    {15, "SysTick"},
}};

}  // namespace

extern "C" {

void tovi_hal_interrupt_init(void) {
    // Handlers of the simulated board register themselves when modelled.
    TOVI_LOG_I("ToviHalInterrupt", "Init OK");
}

const char* tovi_hal_interrupt_get_name(uint32_t exception_number) {
    for(const auto& [number, name] : kExceptionNames) {
        if(number == exception_number) return name;
    }
    return nullptr;
}

uint32_t tovi_hal_interrupt_get_time_in_isr_total(void) {
    return 0;
}

}  // extern "C"
