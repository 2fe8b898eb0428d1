/*
 * Decodes the chain's stream: feed splits each byte into four data-and-latch clocks, and clock
 * batches data bits and counts high latch cycles. A falling latch shifts the batch along the chain
 * and runs that command on every chip. shown_words reads each panel's three chips through the scan
 * table, and picture turns those words into RGB bytes. Public methods take lock_; the private ones
 * run under it.
 */
#include "led_chain_model.h"

#include <cmath>

namespace sim {
namespace {

constexpr int kPanelColumns = 24;
// Bits 0, 1 and 6 each select one group of eight lines.
constexpr uint8_t kScanGroupBits[3] = {0x01, 0x02, 0x40};
constexpr int kEnOp = 12;
constexpr int kDisOp = 13;
constexpr int kVsync = 3;
constexpr int kDataLatch = 1;
// 384 groups of nine words of four bytes.
constexpr size_t kFrameStreamBytes = 384 * 9 * 4;

// The line a scan pattern enables, or -1 for none.
int line_of(uint8_t pattern) {
    int group = -1;
    for(int g = 0; g < 3; g++) {
        if(pattern & kScanGroupBits[g]) {
            if(group >= 0) return -1;  // two groups at once: not a pattern we know
            group = g;
        }
    }
    if(group < 0) return -1;
    const int within =
        ((pattern >> 4) & 1) | (((pattern >> 3) & 1) << 1) | (((pattern >> 2) & 1) << 2);
    return group * 8 + within;
}

}  // namespace

void LedChainModel::feed(const uint8_t* bytes, size_t count) {
    std::lock_guard guard(lock_);
    stream_bytes_ += count;
    for(size_t i = 0; i < count; i++) {
        for(int cycle = 0; cycle < 4; cycle++) {
            // Cycle 0 reads bits 6 and 7, cycle 3 bits 0 and 1.
            const int shift = 6 - 2 * cycle;
            clock((bytes[i] >> shift) & 1, (bytes[i] >> (shift + 1)) & 1);
        }
    }
}

void LedChainModel::end_of_stream() {
    std::lock_guard guard(lock_);
    shift_pending();
    // A latch still high when the stream stops counts as falling now.
    if(latch_cycles_ > 0) command(latch_cycles_);
    latch_cycles_ = 0;
    if(stream_bytes_ >= kFrameStreamBytes) frames_++;
    stream_bytes_ = 0;
}

void LedChainModel::set_scan_table(const uint8_t* patterns) {
    std::lock_guard guard(lock_);
    for(int i = 0; i < kLines; i++)
        scan_[i] = patterns[i];
}

void LedChainModel::clock(bool data, bool latch) {
    // Falling latch after n high cycles: batched bits are shifted first so each chip holds its
    // word, then command n runs.
    if(!latch && latch_cycles_ > 0) {
        shift_pending();
        command(latch_cycles_);
        latch_cycles_ = 0;
    }
    // Every chip shifts on the clock: its top bit goes on down the chain.
    pending_bits_ = (pending_bits_ << 1) | (data ? 1 : 0);
    if(++pending_count_ == 16) shift_pending();
    if(latch) latch_cycles_++;
}

void LedChainModel::shift_pending() {
    const int count = pending_count_;
    if(count == 0) return;
    // `count` clocks at once: each chip takes the top `count` bits of the
    // one before it (the first takes the new data) and passes its own on.
    uint32_t carry = pending_bits_;
    for(Chip& chip : chips_) {
        // With count 3, a shift of 0xE000 passes 0b111 on and takes the carry into its low three
        // bits.
        const uint32_t out = static_cast<uint32_t>(chip.shift) >> (16 - count);
        chip.shift = static_cast<uint16_t>((static_cast<uint32_t>(chip.shift) << count) | carry);
        carry = out;
    }
    pending_bits_ = 0;
    pending_count_ = 0;
}

void LedChainModel::command(int cycles) {
    for(Chip& chip : chips_) {
        if(cycles == kDataLatch) {
            chip.writing[chip.place / kChannels][chip.place % kChannels] = chip.shift;
            if(++chip.place == kLines * kChannels) {
                chip.place = 0;
                chip.shown = chip.writing;
            }
        } else if(cycles == kVsync) {
            chip.shown = chip.writing;
            chip.place = 0;
        } else if(cycles >= 4 && cycles <= 10 && cycles % 2 == 0) {
            // Cycles 4, 6, 8 and 10 write registers 1 to 4, kept at index 0 to 3.
            chip.config[(cycles - 4) / 2] = chip.shift;
        } else if(cycles == kEnOp) {
            chip.operating = true;
        } else if(cycles == kDisOp) {
            chip.operating = false;
        }
    }
    if(cycles == kVsync) vsyncs_++;
}

bool LedChainModel::line_lit(int line) const {
    // Pattern i takes effect in line period i + 1.
    return line_of(scan_[(line + kLines - 1) % kLines]) == line;
}

int LedChainModel::lines_lit() const {
    std::lock_guard guard(lock_);
    int lit = 0;
    for(int line = 0; line < kLines; line++)
        lit += line_lit(line) ? 1 : 0;
    return lit;
}

std::vector<LedChainModel::Words> LedChainModel::shown_words() const {
    std::lock_guard guard(lock_);
    std::vector<Words> words(kWidth * kHeight);
    for(int panel = 0; panel < 3; panel++) {
        const Chip& red = chips_[panel * 3];
        const Chip& green = chips_[panel * 3 + 1];
        const Chip& blue = chips_[panel * 3 + 2];
        for(int line = 0; line < kLines; line++) {
            if(!line_lit(line)) continue;
            for(int channel = 0; channel < kChannels; channel++) {
                // Channels 0 to 7 fill rows 15 down to 8, channels 8 to 15 rows 0 to 7.
                const int y = channel < 8 ? 15 - channel : channel - 8;
                // The scan line is the column within the panel; panel p starts at column 24 p.
                Words& w = words[y * kWidth + line + kPanelColumns * panel];
                if(red.operating) w.red = red.shown[line][channel];
                if(green.operating) w.green = green.shown[line][channel];
                if(blue.operating) w.blue = blue.shown[line][channel];
            }
        }
    }
    return words;
}

std::vector<uint8_t> LedChainModel::picture() const {
    auto seen = [](uint16_t word) {
        // Word 32768 gives 0.5 to the 0.35, about 0.785, so byte 200.
        const float level = std::pow(static_cast<float>(word) / 65535.0f, 0.35f);
        return static_cast<uint8_t>(std::lround(level * 255.0f));
    };
    std::vector<Words> words = shown_words();
    std::vector<uint8_t> rgb;
    rgb.reserve(words.size() * 3);
    for(const Words& w : words) {
        rgb.push_back(seen(w.red));
        rgb.push_back(seen(w.green));
        rgb.push_back(seen(w.blue));
    }
    return rgb;
}

uint16_t LedChainModel::config(int chip, int reg) const {
    std::lock_guard guard(lock_);
    // at() throws std::out_of_range for a chip outside 0 to 8 or a register outside 1 to 4.
    return chips_.at(chip).config.at(reg - 1);
}

bool LedChainModel::operating(int chip) const {
    std::lock_guard guard(lock_);
    return chips_.at(chip).operating;
}

unsigned LedChainModel::frames_received() const {
    std::lock_guard guard(lock_);
    return frames_;
}

unsigned LedChainModel::vsync_count() const {
    std::lock_guard guard(lock_);
    return vsyncs_;
}

}  // namespace sim
