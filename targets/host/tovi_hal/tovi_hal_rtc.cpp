/*
 * The simulated board's real-time clock, whose timestamp always reads zero.
 */
#include "tovi_hal_rtc.h"

extern "C" uint32_t tovi_hal_rtc_get_timestamp(void) {
    return 0;
}
