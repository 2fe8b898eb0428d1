#pragma once

// The chain behind the front LED matrix's data port and scan register on
// the simulated board: what the board's world attaches there receives every
// byte the port sends, the end of each transfer (the latch line rests low)
// and the scan table the DMA reads. Firmware code never includes this.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace host {

class LedMatrixSink {
public:
    virtual ~LedMatrixSink() = default;
    virtual void feed(const uint8_t* bytes, size_t count) = 0;
    virtual void end_of_stream() = 0;
    // 24 patterns, one per line period.
    virtual void set_scan_table(const uint8_t* patterns) = 0;
};

// Replaces the sink; null detaches it. The current scan table is given to
// a new sink at once.
void led_matrix_attach(std::shared_ptr<LedMatrixSink> sink);

}  // namespace host
