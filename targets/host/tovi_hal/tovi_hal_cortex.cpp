#include "tovi_hal_cortex.h"

#include <thread>

#include "host_clock.h"

extern "C" void tovi_hal_cortex_delay_us(uint32_t us) {
    // The processor spins on its cycle counter; the host sleeps for the same
    // kernel time instead, so that nothing busy-waits.
    if(us == 0) return;
    std::this_thread::sleep_for(host::clock_real_duration_us(us));
}
