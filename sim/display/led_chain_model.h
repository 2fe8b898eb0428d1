#pragma once

// The front LED matrix as the world sees it: nine constant-current driver
// chips in one daisy chain (nearest to the processor first: panel 0's red,
// green and blue chips, then panel 1's, then panel 2's), fed a serial stream
// whose bytes carry four clock cycles each (bits 6, 4, 2, 0 the data line,
// bits 7, 5, 3, 1 the latch line, most significant pair first).
//
// Each chip shifts 16 bits; when the latch line falls after n high cycles
// every chip takes command n with its 16 bits: a data latch stores them at
// the chip's next (scan line, channel) place, a configuration write stores
// them in a register, Vsync and EnOp/DisOp act as their names say. The
// memory being written is shown once a full picture (24 lines x 16
// channels) has been latched or at Vsync. The column scan's 24 patterns
// decide which scan lines light at all.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host_led_matrix.h"

namespace sim {

class LedChainModel : public host::LedMatrixSink {
public:
    static constexpr int kWidth = 72;
    static constexpr int kHeight = 16;
    static constexpr int kChips = 9;
    static constexpr int kLines = 24;
    static constexpr int kChannels = 16;
    static constexpr int kRegisters = 4;

    // Per pixel: the 16-bit grayscale words of its red, green and blue LEDs.
    struct Words {
        uint16_t red = 0, green = 0, blue = 0;
    };

    // Bytes of the chain's serial stream, in order.
    void feed(const uint8_t* bytes, size_t count) override;
    // The stream has stopped: the latch line rests low.
    void end_of_stream() override;
    // The 24 patterns shifted into the column scan register, one per line
    // period, each taking effect one period later.
    void set_scan_table(const uint8_t* patterns) override;

    // What the LEDs are driven with now: zero where a chip is not enabled
    // or the pixel's column is never scanned.
    std::vector<Words> shown_words() const;
    // 72 x 16 RGB bytes (r g b), rows top to bottom: the light seen, each
    // 16-bit word brought back through the eye's 0.35 power curve.
    std::vector<uint8_t> picture() const;
    // A chip's configuration register (1 to 4); chip 0 is nearest.
    uint16_t config(int chip, int reg) const;
    bool operating(int chip) const;
    // Scan lines that the column scan lights (24 while the matrix scans).
    int lines_lit() const;
    unsigned vsync_count() const;
    // Streams of at least a whole frame (13824 bytes) received so far.
    unsigned frames_received() const;

private:
    struct Chip {
        uint16_t shift = 0;
        std::array<uint16_t, kRegisters> config{};
        bool operating = false;
        std::array<std::array<uint16_t, kChannels>, kLines> writing{};
        std::array<std::array<uint16_t, kChannels>, kLines> shown{};
        int place = 0;  // line x 16 + channel of the next data latch
    };

    void clock(bool data, bool latch);
    // Applies the clocks gathered in pending_bits_ to the chain at once.
    void shift_pending();
    void command(int cycles);
    bool line_lit(int line) const;

    mutable std::mutex lock_;
    std::array<Chip, kChips> chips_{};
    int latch_cycles_ = 0;
    // Data bits clocked in but not yet shifted along the chain (oldest in
    // the highest place), at most 16: the chain moves a word at a time
    // instead of a bit at a time, with the same result.
    uint32_t pending_bits_ = 0;
    int pending_count_ = 0;
    unsigned vsyncs_ = 0;
    size_t stream_bytes_ = 0;
    unsigned frames_ = 0;
    std::array<uint8_t, kLines> scan_{};
};

}  // namespace sim
