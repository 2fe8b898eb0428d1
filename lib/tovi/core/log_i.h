#pragma once

// Private to the core: output for the crash report.

#include <stddef.h>
#include <stdint.h>

// Raw bytes to every handler without taking the log lock: the crash report
// must get out even from the thread that holds it, or from an interrupt.
void tovi_log_crash_tx(const uint8_t* data, size_t size);
