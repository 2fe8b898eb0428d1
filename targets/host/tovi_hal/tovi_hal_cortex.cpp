#include "tovi_hal_cortex.h"

#include <thread>

#include "host_clock.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi_hal_power.h"

namespace {

constexpr const char* kTag = "ToviHalCortex";
constexpr uint32_t kCyclesPerMicrosecond = 160;
// A deadline's length must fit the counter's 32 bits.
constexpr uint32_t kTimerMaxUs = UINT32_MAX / kCyclesPerMicrosecond;

// The cycle counter runs with kernel time, so the clock's scale applies.
uint32_t cycle_counter() {
    return static_cast<uint32_t>(host::clock_microseconds() * kCyclesPerMicrosecond);
}

}  // namespace

extern "C" {

void tovi_hal_cortex_init_early(void) {
    // The host's counter is derived from the kernel clock: nothing to start.
}

void tovi_hal_cortex_delay_us(uint32_t us) {
    // The processor spins on its cycle counter; the host sleeps for the same
    // kernel time instead, so that nothing busy-waits.
    if(us == 0) return;
    std::this_thread::sleep_for(host::clock_real_duration_us(us));
}

uint32_t tovi_hal_cortex_instructions_per_microsecond(void) {
    return kCyclesPerMicrosecond;
}

ToviHalCortexTimer tovi_hal_cortex_timer_get(uint32_t timeout_us) {
    tovi_check(timeout_us <= kTimerMaxUs);
    return ToviHalCortexTimer{cycle_counter(), timeout_us * kCyclesPerMicrosecond};
}

bool tovi_hal_cortex_timer_is_expired(ToviHalCortexTimer timer) {
    // Unsigned difference: right across the wrap.
    return cycle_counter() - timer.start >= timer.value;
}

void tovi_hal_cortex_system_reset(void) {
    tovi_hal_power_reset();
}

void tovi_hal_cortex_jump(ToviHalCortexJumpType type) {
    tovi_check(type == ToviHalCortexJumpDFU || type == ToviHalCortexJumpSRAM ||
               type == ToviHalCortexJumpFlash);
    // The host runs one program: there is no boot loader or second image to
    // start.
    TOVI_LOG_E(kTag, "No image to jump to (%d) on this board", static_cast<int>(type));
    tovi_crash("Jump failed");
}

}  // extern "C"
