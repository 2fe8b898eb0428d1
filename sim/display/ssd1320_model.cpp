/*
 * Models the controller's byte stream and renders what the glass shows. receive splits incoming
 * bytes. Data bytes go through write_data_locked into memory at a moving address. Command bytes
 * gather in pending_ until arguments_of's count is met, and run_command_locked then applies them
 * to State. All of this sits behind lock_; receive and set_powered wake wait_until through
 * changed_ and call the scanning listener after releasing the lock. picture works from a State
 * snapshot.
 */
#include "ssd1320_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sim {
namespace {

constexpr double kDisplayGamma = 2.2;
// Table entries at or above this give full light; picture caps larger ones at 1.
constexpr double kGrayTableFull = 63.0;  // the longest pulse of the table

bool is_scanning(const Ssd1320Model::State& state) {
    return state.powered && state.display_on;
}

}  // namespace

Ssd1320Model::Ssd1320Model() {
    // Until a table is loaded: even steps.
    for(size_t i = 0; i < state_.gray_table.size(); i++)
        state_.gray_table[i] = static_cast<uint8_t>(i * 63 / 14);
}

// Counts the argument bytes that follow a command byte. An unknown command takes none, so it runs
// as a single byte and only reaches the log and the unknown count.
size_t Ssd1320Model::arguments_of(uint8_t command, bool& known) {
    known = true;
    switch(command) {
    case 0xAE:
    case 0xAF:
    case 0xA0:
    case 0xA1:
    case 0xC0:
    case 0xC8:
    case 0xA4:
    case 0xA5:
    case 0xA6:
    case 0xA7:
        return 0;
    case 0x20:
    case 0x81:
    case 0xA2:
    case 0xA8:
    case 0xAD:
    case 0xBC:
    case 0xD3:
    case 0xD5:
    case 0xD9:
    case 0xDA:
    case 0xDB:
        return 1;
    case 0x21:
    case 0x22:
        return 2;
    case 0xD8:
        return 3;
    case 0xBE:
        return 15;
    default:
        known = false;
        return 0;
    }
}

void Ssd1320Model::receive(std::span<const uint8_t> bytes, bool data_command) {
    std::function<void(bool)> listener;
    bool was_scanning = false;
    bool now_scanning = false;
    {
        std::lock_guard guard(lock_);
        was_scanning = is_scanning(state_);
        for(uint8_t byte : bytes) {
            if(data_command) {
                write_data_locked(byte);
                continue;
            }
            // An empty pending_ means this byte opens a command. For 0x81 0x7F, 0x81 sets one
            // argument to come and waits; 0x7F counts it down to 0, and the pair runs.
            if(pending_.empty()) {
                bool known = true;
                pending_arguments_ = arguments_of(byte, known);
                if(!known) state_.unknown_commands++;
            } else {
                pending_arguments_--;
            }
            pending_.push_back(byte);
            if(pending_arguments_ == 0) run_command_locked();
        }
        now_scanning = is_scanning(state_);
        if(was_scanning != now_scanning) listener = scanning_listener_;
    }
    changed_.notify_all();
    // Called outside the lock so the listener can call back into the model without blocking on
    // lock_.
    if(listener) listener(now_scanning);
}

void Ssd1320Model::run_command_locked() {
    // pending_ is emptied before the switch so the next command byte starts a new command; a
    // points at the first argument.
    std::vector<uint8_t> command = std::exchange(pending_, {});
    const uint8_t* a = command.data() + 1;
    switch(command[0]) {
    case 0xAE:
        state_.display_on = false;
        break;
    case 0xAF:
        state_.display_on = true;
        break;
    case 0xA4:
        state_.all_on = false;
        break;
    case 0xA5:
        state_.all_on = true;
        break;
    case 0xA6:
        state_.inverted = false;
        break;
    case 0xA7:
        state_.inverted = true;
        break;
    case 0x20:
        state_.addressing_mode = a[0] & 1;
        break;
    case 0x81:
        state_.contrast = a[0];
        break;
    case 0xA2:
        state_.start_line = static_cast<uint8_t>(a[0] % kMemoryRows);
        break;
    case 0xA8:
        state_.multiplex = a[0];
        break;
    case 0xD3:
        state_.display_offset = a[0];
        break;
    case 0x21:
        state_.column_start = std::min<uint8_t>(a[0], kColumnBytes - 1);
        // The end never falls before the start: 0x21 10 5 gives columns 10 to 10. The write
        // address then restarts at the window's start.
        state_.column_end = std::clamp<uint8_t>(a[1], state_.column_start, kColumnBytes - 1);
        column_ = state_.column_start;
        break;
    case 0x22:
        state_.row_start = std::min<uint8_t>(a[0], kMemoryRows - 1);
        state_.row_end = std::clamp<uint8_t>(a[1], state_.row_start, kMemoryRows - 1);
        row_ = state_.row_start;
        break;
    case 0xBE:
        // 0xBE carries 15 bytes, one for each table entry from GS1 to GS15.
        std::copy_n(a, state_.gray_table.size(), state_.gray_table.begin());
        break;
    default:
        break;  // settings of the glass's drive: kept in the log only
    }
    state_.commands++;
    state_.command_log.push_back(std::move(command));
    if(state_.command_log.size() > kCommandLogMax) state_.command_log.pop_front();
}

// The address moves along the window: across a row, then down (horizontal),
// or down a column, then across (vertical), wrapping to the window's start.
void Ssd1320Model::write_data_locked(uint8_t byte) {
    memory_[size_t{row_} * kColumnBytes + column_] = byte;
    state_.data_bytes++;
    auto step = [](uint8_t& at, uint8_t start, uint8_t end) {
        // Reaching the window's end wraps to its start and tells the caller to step the other
        // axis. In horizontal mode with a full window, column 79 goes to 0 and the row moves down
        // one.
        bool wrapped = at >= end;
        at = wrapped ? start : static_cast<uint8_t>(at + 1);
        return wrapped;
    };
    if(state_.addressing_mode == 0) {
        if(step(column_, state_.column_start, state_.column_end))
            step(row_, state_.row_start, state_.row_end);
    } else {
        if(step(row_, state_.row_start, state_.row_end))
            step(column_, state_.column_start, state_.column_end);
    }
}

void Ssd1320Model::set_powered(bool powered) {
    std::function<void(bool)> listener;
    bool now_scanning = false;
    {
        std::lock_guard guard(lock_);
        bool was_scanning = is_scanning(state_);
        state_.powered = powered;
        now_scanning = is_scanning(state_);
        if(was_scanning != now_scanning) listener = scanning_listener_;
    }
    changed_.notify_all();
    if(listener) listener(now_scanning);
}

Ssd1320Model::State Ssd1320Model::state() const {
    std::lock_guard guard(lock_);
    return state_;
}

uint8_t Ssd1320Model::level_at(int x, int y) const {
    std::lock_guard guard(lock_);
    size_t row = (size_t{state_.start_line} + static_cast<size_t>(y)) % kMemoryRows;
    uint8_t byte = memory_[row * kColumnBytes + static_cast<size_t>(x) / 2];
    return (x % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
}

// Light grows with the level's pulse width (the gray-scale table) and with
// the contrast current; the picture holds that light gamma-encoded, as a
// screen shows it to the eye.
Ssd1320Model::Picture Ssd1320Model::picture() const {
    Picture picture{};
    State state = this->state();
    if(!is_scanning(state)) return picture;
    std::array<uint8_t, 16> shade{};
    for(size_t level = 1; level < shade.size(); level++) {
        // Level L uses table entry L−1, and level 0 stays black. A full entry of 63 at the default
        // contrast 0x7F gives light 0.498, which gamma-encodes to 186.
        double light =
            std::min(1.0, state.gray_table[level - 1] / kGrayTableFull) * (state.contrast / 255.0);
        shade[level] =
            static_cast<uint8_t>(std::lround(255.0 * std::pow(light, 1.0 / kDisplayGamma)));
    }
    for(int y = 0; y < kHeight; y++) {
        for(int x = 0; x < kWidth; x++) {
            // All-on sets 15 before inversion, so with both set the pixel is level 0, black.
            uint8_t level = state.all_on ? 15 : level_at(x, y);
            if(state.inverted) level = static_cast<uint8_t>(15 - level);
            picture[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = shade[level];
        }
    }
    return picture;
}

bool Ssd1320Model::scanning() const {
    std::lock_guard guard(lock_);
    return is_scanning(state_);
}

void Ssd1320Model::on_scanning_change(std::function<void(bool scanning)> listener) {
    std::lock_guard guard(lock_);
    scanning_listener_ = std::move(listener);
}

bool Ssd1320Model::wait_until(const std::function<bool(const State&)>& done,
                              std::chrono::milliseconds timeout) const {
    std::unique_lock guard(lock_);
    // The predicate is checked under the lock against the live state, and again on each wake from
    // receive or set_powered; at the timeout its last result is returned.
    return changed_.wait_for(guard, timeout, [&] { return done(state_); });
}

}  // namespace sim
