#pragma once

// The SSD1320 grayscale OLED controller of the back panel, as the firmware
// meets it on the SPI bus: commands (data/command low) and pixel data
// (high) into its 160-row memory of 80 column bytes, two 4-bit pixels per
// byte, the left pixel in the low nibble. It yields the picture the 160 x 80
// glass shows: each pixel's gray level through the gray-scale table and the
// contrast, black while the display is off or the panel supply is off.
//
// The glass's wiring (segment remap, COM configuration, the display offset
// of an 80-row glass on the 160-row controller) is taken as the board has
// it: the visible rows are the memory rows from the start line on. Those
// settings are kept and reported, not re-derived.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "host_spi.h"

namespace sim {

class Ssd1320Model : public host::SpiDevice {
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 80;
    static constexpr int kColumnBytes = 80;  // two pixels each
    static constexpr int kMemoryRows = 160;
    static constexpr size_t kCommandLogMax = 256;

    using Picture = std::array<uint8_t, kWidth * kHeight>;

    struct State {
        bool powered = false;     // the panel supply
        bool display_on = false;  // 0xAF
        bool inverted = false;    // 0xA7
        bool all_on = false;      // 0xA5
        uint8_t contrast = 0x7F;
        uint8_t multiplex = 0x9F;
        uint8_t display_offset = 0;
        uint8_t start_line = 0;
        uint8_t addressing_mode = 0;  // 0 horizontal, 1 vertical
        uint8_t column_start = 0, column_end = kColumnBytes - 1;
        uint8_t row_start = 0, row_end = kMemoryRows - 1;
        std::array<uint8_t, 15> gray_table{};  // GS1..GS15 pulse widths
        uint64_t data_bytes = 0;               // pixel bytes received
        uint64_t commands = 0;                 // whole commands executed
        uint64_t unknown_commands = 0;
        // The latest whole commands with their arguments, oldest first.
        std::deque<std::vector<uint8_t>> command_log;
    };

    Ssd1320Model();

    void receive(std::span<const uint8_t> bytes, bool data_command) override;
    void set_powered(bool powered);

    State state() const;
    // The 4-bit level in memory behind the visible pixel (x, y).
    uint8_t level_at(int x, int y) const;
    // Row by row, 0 black to 255 white, as the eye sees the glass.
    Picture picture() const;
    // Display on and supplied: the controller scans and gives frame pulses.
    bool scanning() const;

    // Told, outside the model's lock, whenever scanning() changes.
    void on_scanning_change(std::function<void(bool scanning)> listener);
    // Waits until `done` holds for the state; false when the time is up.
    bool wait_until(const std::function<bool(const State&)>& done,
                    std::chrono::milliseconds timeout) const;

private:
    void run_command_locked();
    void write_data_locked(uint8_t byte);
    static size_t arguments_of(uint8_t command, bool& known);

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    State state_;
    std::array<uint8_t, kColumnBytes * kMemoryRows> memory_{};
    uint8_t column_ = 0;
    uint8_t row_ = 0;
    std::vector<uint8_t> pending_;  // a command still taking arguments
    size_t pending_arguments_ = 0;
    std::function<void(bool)> scanning_listener_;
};

}  // namespace sim
