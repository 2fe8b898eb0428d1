// The pins of the simulated board: each pin keeps its configuration, the
// level the firmware wrote, what the outside drives onto it and the level
// that results (see host_gpio.h for the rules). Edges on interrupt pins set
// a pending bit per interrupt line, like the processor's edge detector; a
// host thread of the board serves the pending lines in interrupt context.

#include "tovi_hal_gpio.h"

#include <array>
#include <bit>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "host_gpio.h"
#include "host_interrupt.h"
#include "host_kernel.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi_hal_bus.h"

// Identifies a port by its letter, which is used for labels, and by its index into the board's
// per-port pin table; every pin points at one of the eight entries in g_ports.
struct GpioPort {
    char letter;
    uint8_t index;
};

namespace {

constexpr size_t kPortCount = 8;
constexpr size_t kPinsPerPort = 16;

// Each index matches the entry's position, so state_of can index by port->index and check_pin can
// bound a pin's port pointer by this array.
GpioPort g_ports[kPortCount] = {{'A', 0}, {'B', 1}, {'C', 2}, {'D', 3},
                                {'E', 4}, {'F', 5}, {'G', 6}, {'H', 7}};

// Builds a pin from a port letter and a pin number as a one-bit mask, e.g. pin_of('B', 9) points
// at g_ports[1] with mask 0x0200; letters past 'H' and numbers past 15 are not checked here.
constexpr GpioPin pin_of(char port, uint8_t number) {
    return GpioPin{&g_ports[port - 'A'], static_cast<uint16_t>(1U << number)};
}

}  // namespace

extern "C" {

// The board's pins as the firmware sees them; each one is also listed in kNamedPins below so host
// code can look it up by name.
const GpioPin gpio_audio_en = pin_of('H', 3);
const GpioPin gpio_i2s_sd = pin_of('A', 10);
const GpioPin gpio_i2s_sck = pin_of('A', 8);
const GpioPin gpio_i2s_fs = pin_of('A', 9);
const GpioPin gpio_front_display_dclk_ospi_clk = pin_of('B', 10);
const GpioPin gpio_front_display_le_ospi_d1 = pin_of('B', 0);
const GpioPin gpio_front_display_sdi_ospi_d0 = pin_of('B', 1);
const GpioPin gpio_front_display_gclk = pin_of('B', 2);
const GpioPin gpio_front_display_scan_latch = pin_of('A', 1);
const GpioPin gpio_front_display_scan_clk = pin_of('B', 13);
const GpioPin gpio_front_display_scan_sdi = pin_of('C', 1);
const GpioPin gpio_front_display_power_en = pin_of('B', 12);
const GpioPin gpio_i2c_sda = pin_of('B', 9);
const GpioPin gpio_i2c_scl = pin_of('B', 8);
const GpioPin gpio_back_display_vcc_en = pin_of('C', 0);
const GpioPin gpio_back_display_fr = pin_of('C', 5);
const GpioPin gpio_back_display_dc = pin_of('C', 4);
const GpioPin gpio_back_display_cs = pin_of('A', 6);
const GpioPin gpio_back_display_spi_sclk = pin_of('A', 5);
const GpioPin gpio_back_display_spi_sdin = pin_of('A', 7);
const GpioPin gpio_ucpd_cc1 = pin_of('A', 15);
const GpioPin gpio_ucpd_cc2 = pin_of('B', 15);
const GpioPin gpio_usb_dm = pin_of('A', 11);
const GpioPin gpio_usb_dp = pin_of('A', 12);
const GpioPin gpio_sd_card_cmd = pin_of('D', 2);
const GpioPin gpio_sd_card_ck = pin_of('C', 12);
const GpioPin gpio_sd_card_d0 = pin_of('C', 8);
const GpioPin gpio_sd_card_d1 = pin_of('C', 9);
const GpioPin gpio_sd_card_d2 = pin_of('C', 10);
const GpioPin gpio_sd_card_d3 = pin_of('C', 11);
const GpioPin gpio_bq25798_irq = pin_of('C', 6);
const GpioPin gpio_917_irq = pin_of('A', 0);
const GpioPin gpio_917_swo = pin_of('C', 7);
const GpioPin gpio_917_rst = pin_of('A', 4);
const GpioPin gpio_usart1_tx = pin_of('B', 6);
const GpioPin gpio_usart1_rx = pin_of('B', 7);
const GpioPin gpio_usart1_rts = pin_of('B', 3);
const GpioPin gpio_usart1_cts = pin_of('B', 4);
const GpioPin gpio_usart2_tx = pin_of('A', 2);
const GpioPin gpio_usart2_rx = pin_of('A', 3);
const GpioPin gpio_log_usart_tx = pin_of('C', 3);
const GpioPin gpio_log_usart_rx = pin_of('C', 2);

}  // extern "C"

namespace {

using host::GpioDrive;

#define NAMED_PIN(name)  \
    host::GpioNamedPin { \
#name, &name     \
    }
// The macro stringizes each symbol, so the names host code searches for are exactly the C
// identifiers, e.g. "gpio_i2c_sda".
const std::array kNamedPins{
    NAMED_PIN(gpio_audio_en),
    NAMED_PIN(gpio_i2s_sd),
    NAMED_PIN(gpio_i2s_sck),
    NAMED_PIN(gpio_i2s_fs),
    NAMED_PIN(gpio_front_display_dclk_ospi_clk),
    NAMED_PIN(gpio_front_display_le_ospi_d1),
    NAMED_PIN(gpio_front_display_sdi_ospi_d0),
    NAMED_PIN(gpio_front_display_gclk),
    NAMED_PIN(gpio_front_display_scan_latch),
    NAMED_PIN(gpio_front_display_scan_clk),
    NAMED_PIN(gpio_front_display_scan_sdi),
    NAMED_PIN(gpio_front_display_power_en),
    NAMED_PIN(gpio_i2c_sda),
    NAMED_PIN(gpio_i2c_scl),
    NAMED_PIN(gpio_back_display_vcc_en),
    NAMED_PIN(gpio_back_display_fr),
    NAMED_PIN(gpio_back_display_dc),
    NAMED_PIN(gpio_back_display_cs),
    NAMED_PIN(gpio_back_display_spi_sclk),
    NAMED_PIN(gpio_back_display_spi_sdin),
    NAMED_PIN(gpio_ucpd_cc1),
    NAMED_PIN(gpio_ucpd_cc2),
    NAMED_PIN(gpio_usb_dm),
    NAMED_PIN(gpio_usb_dp),
    NAMED_PIN(gpio_sd_card_cmd),
    NAMED_PIN(gpio_sd_card_ck),
    NAMED_PIN(gpio_sd_card_d0),
    NAMED_PIN(gpio_sd_card_d1),
    NAMED_PIN(gpio_sd_card_d2),
    NAMED_PIN(gpio_sd_card_d3),
    NAMED_PIN(gpio_bq25798_irq),
    NAMED_PIN(gpio_917_irq),
    NAMED_PIN(gpio_917_swo),
    NAMED_PIN(gpio_917_rst),
    NAMED_PIN(gpio_usart1_tx),
    NAMED_PIN(gpio_usart1_rx),
    NAMED_PIN(gpio_usart1_rts),
    NAMED_PIN(gpio_usart1_cts),
    NAMED_PIN(gpio_usart2_tx),
    NAMED_PIN(gpio_usart2_rx),
    NAMED_PIN(gpio_log_usart_tx),
    NAMED_PIN(gpio_log_usart_rx),
};
#undef NAMED_PIN

// Ports whose clocks the named pins need.
constexpr std::array kUsedPortClocks{ToviHalBusGpioA, ToviHalBusGpioB, ToviHalBusGpioC,
                                     ToviHalBusGpioD, ToviHalBusGpioH};

// gpio_mode_name indexes this table by a mode's numeric value, so its order must follow the
// GpioMode enumerators.
constexpr std::array kModeNames{
    "Input",     "OutputPushPull", "OutputOpenDrain", "AltFunctionPushPull", "AltFunctionOpenDrain",
    "Analog",    "InterruptRise",  "InterruptFall",   "InterruptRiseFall",   "EventRise",
    "EventFall", "EventRiseFall",
};
constexpr std::array kPullNames{"PullNo", "PullUp", "PullDown"};

// Everything the simulation keeps per pin; a default-constructed state, which gpio_reset also
// restores, is an analog pin with no pull and no listeners.
struct PinState {
    GpioMode mode = GpioModeAnalog;
    GpioPull pull = GpioPullNo;
    GpioSpeed speed = GpioSpeedLow;
    GpioAltFn alt_fn = GpioAltFn0;
    bool latch = false;  // the output level the firmware wrote
    // What the outside drives onto the pin, empty when nothing does; gpio_drive_from_outside sets
    // it and gpio_release_from_outside clears it.
    std::optional<bool> outside;
    // The settled level that resolve_level computes after every change; a floating pin also keeps
    // this value.
    bool level = false;
    // Called with the new drive whenever a change alters what the processor drives onto this pin.
    host::GpioDriveListener listener;
    // Called with the new armed state whenever change_line turns this pin's callback on or off.
    host::GpioArmedListener armed_listener;
};

// One interrupt line per pin number.
struct Line {
    const GpioPort* source = nullptr;  // the port an interrupt mode connected
    const GpioPort* owner = nullptr;   // the port of the pin that added the callback
    GpioExtiCallback callback = nullptr;
    void* context = nullptr;
    // Cleared by disable and by remove; a line that is pending but disabled gets no callback when
    // it is served.
    bool enabled = false;
};

// Holds all pin and line state, guarded by lock; work wakes the line server when pending gains a
// bit, and idle wakes gpio_wait_interrupts when the server finishes a line.
struct Board {
    std::mutex lock;
    std::condition_variable work;
    std::condition_variable idle;
    std::array<std::array<PinState, kPinsPerPort>, kPortCount> pins;
    std::array<Line, kPinsPerPort> lines;
    uint32_t pending = 0;  // bit per line
    // Stays true from the moment the server takes a line off pending until its callback finishes,
    // so waiters do not see the board as idle too early.
    bool dispatching = false;
};

void serve_lines(Board* board);

// Never destroyed: the line server runs until the process ends.
Board& board() {
    // Created on first use, which also starts the single line-serving thread; a static local is
    // initialized only once even when several threads call board() together.
    static Board* instance = [] {
        auto* created = new Board;
        std::thread(serve_lines, created).detach();
        return created;
    }();
    return *instance;
}

void serve_lines(Board* board) {
    std::unique_lock lock(board->lock);
    for(;;) {
        board->work.wait(lock, [board] { return board->pending != 0; });
        auto line = static_cast<uint32_t>(std::countr_zero(board->pending));
        board->pending &= ~(1U << line);
        board->dispatching = true;
        // The lock is dropped before entering interrupt context and taken again inside it, the
        // same order change_line uses: interrupt mask first, then board.lock.
        lock.unlock();
        {
            HostIsrScope isr(host::interrupt_pin_line_exception_number(line));
            // Read inside the interrupt: a disable or removal (made with
            // interrupts masked) that came first is seen.
            GpioExtiCallback callback = nullptr;
            void* context = nullptr;
            {
                std::lock_guard guard(board->lock);
                const Line& state = board->lines[line];
                if(state.enabled) {
                    callback = state.callback;
                    context = state.context;
                }
            }
            // Runs without board.lock, so the callback can call pin functions that take that lock.
            if(callback) callback(context);
        }
        lock.lock();
        board->dispatching = false;
        // Wakes gpio_wait_interrupts, which also checks that pending is empty.
        board->idle.notify_all();
    }
}

// The pin number is the position of the mask's single set bit, e.g. mask 0x0200 gives 9.
uint32_t number_of(const GpioPin* gpio) {
    return static_cast<uint32_t>(std::countr_zero(gpio->pin));
}

void check_pin(const GpioPin* gpio) {
    tovi_check(gpio);
    // The port must be one of g_ports, because state_of indexes the pin table through it.
    tovi_check(gpio->port >= &g_ports[0] && gpio->port < &g_ports[kPortCount]);
    // Exactly one bit must be set; otherwise number_of would pick only the lowest one.
    tovi_check(std::has_single_bit(gpio->pin));
}

PinState& state_of(Board& board, const GpioPin* gpio) {
    return board.pins[gpio->port->index][number_of(gpio)];
}

bool is_interrupt_mode(GpioMode mode) {
    return mode == GpioModeInterruptRise || mode == GpioModeInterruptFall ||
           mode == GpioModeInterruptRiseFall;
}

// Pull-up and pull-down are weak drives, so in resolve_level an outside drive overrides them.
GpioDrive pull_drive(GpioPull pull) {
    switch(pull) {
    case GpioPullUp:
        return GpioDrive::PullUp;
    case GpioPullDown:
        return GpioDrive::PullDown;
    default:
        return GpioDrive::None;
    }
}

// Alternate-function pins belong to their peripheral's model: only their
// pull shows on the line.
GpioDrive drive_of(const PinState& state) {
    switch(state.mode) {
    case GpioModeAnalog:
        return GpioDrive::None;
    case GpioModeOutputPushPull:
        return state.latch ? GpioDrive::High : GpioDrive::Low;
    case GpioModeOutputOpenDrain:
        return state.latch ? pull_drive(state.pull) : GpioDrive::Low;
    default:
        return pull_drive(state.pull);
    }
}

// Strength order is the processor's strong drive, then the outside drive, then the pull, then the
// held level. E.g. an open-drain pin with latch true and pull-up drives PullUp, and if the outside
// drives false the level is false.
bool resolve_level(const PinState& state) {
    GpioDrive drive = drive_of(state);
    if(drive == GpioDrive::Low || drive == GpioDrive::High) return drive == GpioDrive::High;
    if(state.outside) return *state.outside;
    if(drive == GpioDrive::PullUp || drive == GpioDrive::PullDown) {
        return drive == GpioDrive::PullUp;
    }
    // Floating: the line holds its charge.
    return state.level;
}

// A pin is armed for edges only in an interrupt mode and only when its port is the line's source,
// because the sixteen lines are shared by the same pin number across all ports.
bool is_armed(const Board& board, const GpioPin* gpio, const PinState& state) {
    return is_interrupt_mode(state.mode) && board.lines[number_of(gpio)].source == gpio->port;
}

// E.g. a falling edge passes rising false, so it matches GpioModeInterruptFall; RiseFall matches
// both directions.
bool edge_selected(GpioMode mode, bool rising) {
    return mode == GpioModeInterruptRiseFall ||
           mode == (rising ? GpioModeInterruptRise : GpioModeInterruptFall);
}

// Applies `change` to the pin, settles its level, raises the edge that
// results and tells the listener when the processor's drive changed.
template <typename Change>
void change_pin(const GpioPin* gpio, Change change) {
    check_pin(gpio);
    Board& board = ::board();
    host::GpioDriveListener listener;
    GpioDrive drive;
    {
        std::lock_guard guard(board.lock);
        PinState& state = state_of(board, gpio);
        // These are captured before the change so that both the edge check and the drive-listener
        // check compare against the pin's old state.
        bool was_armed = is_armed(board, gpio, state);
        bool level_before = state.level;
        GpioDrive drive_before = drive_of(state);
        change(board, state);
        state.level = resolve_level(state);
        // Requiring the pin to be armed both before and after means that switching a pin into or
        // out of interrupt mode never raises an edge, even if its level moves in the same call.
        bool edge = was_armed && is_armed(board, gpio, state) && state.level != level_before &&
                    edge_selected(state.mode, state.level);
        const Line& line = board.lines[number_of(gpio)];
        // An edge on a line with no callback, or on a disabled line, sets no pending bit and is
        // not kept for later.
        if(edge && line.callback && line.enabled) {
            board.pending |= 1U << number_of(gpio);
            board.work.notify_one();
        }
        drive = drive_of(state);
        // The listener is copied under the lock and called after the lock is released, so it can
        // use these functions without deadlocking on board.lock.
        if(drive != drive_before) listener = state.listener;
    }
    if(listener) listener(drive);
}

// Changes the pin's interrupt line with interrupts masked, so that a
// callback never runs after it was disabled or removed.
template <typename Change>
void change_line(const GpioPin* gpio, Change change) {
    check_pin(gpio);
    Board& board = ::board();
    host::GpioArmedListener listener;
    bool armed = false;
    // The interrupt mask is taken before board.lock, matching the line server, so a callback
    // cannot start running while a line is being changed.
    TOVI_CRITICAL_ENTER();
    {
        std::lock_guard guard(board.lock);
        Line& line = board.lines[number_of(gpio)];
        // Armed from the firmware's view means the callback was added through this pin's port and
        // is enabled, whatever the pin's mode.
        auto is_armed = [&] { return line.owner == gpio->port && line.callback && line.enabled; };
        bool before = is_armed();
        change(line);
        armed = is_armed();
        if(armed != before) listener = state_of(board, gpio).armed_listener;
    }
    TOVI_CRITICAL_EXIT();
    if(listener) listener(armed);
}

// Enable, disable and remove crash unless a callback exists and was added through this pin's port.
void check_owner(const Line& line, const GpioPin* gpio) {
    tovi_check(line.callback && line.owner == gpio->port);
}

}  // namespace

extern "C" {

// Port clocks are enabled first; each named pin then goes to analog mode, which also clears any
// line source it held.
void tovi_hal_gpio_init_early(void) {
    for(ToviHalBus bus : kUsedPortClocks)
        tovi_hal_bus_enable(bus);
    for(const host::GpioNamedPin& named : kNamedPins)
        tovi_hal_gpio_init_simple(named.pin, GpioModeAnalog);
}

void tovi_hal_gpio_init(const GpioPin* gpio, GpioMode mode, GpioPull pull, GpioSpeed speed) {
    tovi_hal_gpio_init_ex(gpio, mode, pull, speed, GpioAltFn0);
}

void tovi_hal_gpio_init_ex(
    const GpioPin* gpio, GpioMode mode, GpioPull pull, GpioSpeed speed, GpioAltFn alt_fn) {
    // A mode or pull out of range crashes with a message; speed and alternate function are checked
    // through tovi_check.
    if(static_cast<uint32_t>(mode) > GpioModeEventRiseFall) tovi_crash("Incorrect GpioMode");
    if(static_cast<uint32_t>(pull) > GpioPullDown) tovi_crash("Incorrect GpioPull");
    tovi_check(static_cast<uint32_t>(speed) <= GpioSpeedVeryHigh);
    tovi_check(static_cast<uint32_t>(alt_fn) <= GpioAltFn15);
    change_pin(gpio, [&](Board& board, PinState& state) {
        Line& line = board.lines[number_of(gpio)];
        // The latest interrupt-mode init on a pin number takes the line's source; leaving
        // interrupt mode clears the source only when this port holds it, so another port's claim
        // survives.
        if(is_interrupt_mode(mode)) {
            line.source = gpio->port;
        } else if(line.source == gpio->port) {
            line.source = nullptr;
        }
        state.mode = mode;
        state.pull = pull;
        state.speed = speed;
        state.alt_fn = alt_fn;
    });
}

void tovi_hal_gpio_init_simple(const GpioPin* gpio, GpioMode mode) {
    tovi_hal_gpio_init(gpio, mode, GpioPullNo, GpioSpeedLow);
}

void tovi_hal_gpio_write(const GpioPin* gpio, bool state) {
    change_pin(gpio, [state](Board&, PinState& pin) { pin.latch = state; });
}

// Returns the settled level rather than the latch, e.g. an open-drain pin written high reads false
// while the outside drives it low.
bool tovi_hal_gpio_read(const GpioPin* gpio) {
    check_pin(gpio);
    Board& board = ::board();
    std::lock_guard guard(board.lock);
    const PinState& state = state_of(board, gpio);
    // The input stage is off in analog mode.
    return state.mode != GpioModeAnalog && state.level;
}

void tovi_hal_gpio_add_int_callback(const GpioPin* gpio, GpioExtiCallback callback, void* context) {
    tovi_check(callback);
    change_line(gpio, [&](Line& line) {
        // A second add on the same pin number crashes, whichever port added the first; a new
        // callback starts enabled.
        tovi_check(!line.callback);
        line.owner = gpio->port;
        line.callback = callback;
        line.context = context;
        line.enabled = true;
    });
}

void tovi_hal_gpio_enable_int_callback(const GpioPin* gpio) {
    change_line(gpio, [gpio](Line& line) {
        check_owner(line, gpio);
        line.enabled = true;
    });
}

void tovi_hal_gpio_disable_int_callback(const GpioPin* gpio) {
    change_line(gpio, [gpio](Line& line) {
        check_owner(line, gpio);
        line.enabled = false;
    });
}

void tovi_hal_gpio_remove_int_callback(const GpioPin* gpio) {
    change_line(gpio, [gpio](Line& line) {
        check_owner(line, gpio);
        line.owner = nullptr;
        line.callback = nullptr;
        line.context = nullptr;
        line.enabled = false;
    });
}

}  // extern "C"

namespace host {

std::span<const GpioNamedPin> gpio_named_pins() {
    return kNamedPins;
}

const GpioPin* gpio_find_named_pin(const std::string& name) {
    for(const GpioNamedPin& named : kNamedPins) {
        if(name == named.name) return named.pin;
    }
    return nullptr;
}

std::string gpio_pin_label(const GpioPin* pin) {
    check_pin(pin);
    // E.g. port 'B' with mask 0x0200 gives "B9".
    return pin->port->letter + std::to_string(number_of(pin));
}

const char* gpio_mode_name(GpioMode mode) {
    auto index = static_cast<size_t>(mode);
    // Modes past the end of the name table give "?" instead of reading out of range.
    return index < kModeNames.size() ? kModeNames[index] : "?";
}

const char* gpio_pull_name(GpioPull pull) {
    auto index = static_cast<size_t>(pull);
    return index < kPullNames.size() ? kPullNames[index] : "?";
}

namespace {

template <typename Result, typename Read>
Result read_pin(const GpioPin* pin, Read read) {
    check_pin(pin);
    Board& board = ::board();
    std::lock_guard guard(board.lock);
    return read(state_of(board, pin));
}

}  // namespace

GpioMode gpio_mode(const GpioPin* pin) {
    return read_pin<GpioMode>(pin, [](const PinState& state) { return state.mode; });
}

GpioPull gpio_pull(const GpioPin* pin) {
    return read_pin<GpioPull>(pin, [](const PinState& state) { return state.pull; });
}

GpioDrive gpio_drive(const GpioPin* pin) {
    return read_pin<GpioDrive>(pin, [](const PinState& state) { return drive_of(state); });
}

bool gpio_level(const GpioPin* pin) {
    return read_pin<bool>(pin, [](const PinState& state) { return state.level; });
}

// Goes through change_pin, so an outside drive can raise an edge on an armed interrupt pin.
void gpio_drive_from_outside(const GpioPin* pin, bool level) {
    change_pin(pin, [level](Board&, PinState& state) { state.outside = level; });
}

void gpio_release_from_outside(const GpioPin* pin) {
    change_pin(pin, [](Board&, PinState& state) { state.outside.reset(); });
}

void gpio_wait_interrupts() {
    // The line server needs the interrupt mask this caller would hold.
    tovi_check(!port_in_isr() && !port_irq_masked());
    Board& board = ::board();
    std::unique_lock lock(board.lock);
    // Returns only once no line is pending and no callback is running, so every edge raised before
    // the call has already been served.
    board.idle.wait(lock, [&board] { return board.pending == 0 && !board.dispatching; });
}

bool gpio_interrupt_armed(const GpioPin* pin) {
    check_pin(pin);
    Board& board = ::board();
    std::lock_guard guard(board.lock);
    const Line& line = board.lines[number_of(pin)];
    return line.owner == pin->port && line.callback && line.enabled;
}

void gpio_set_armed_listener(const GpioPin* pin, GpioArmedListener listener) {
    check_pin(pin);
    Board& board = ::board();
    std::lock_guard guard(board.lock);
    state_of(board, pin).armed_listener = std::move(listener);
}

void gpio_set_drive_listener(const GpioPin* pin, GpioDriveListener listener) {
    check_pin(pin);
    Board& board = ::board();
    std::lock_guard guard(board.lock);
    state_of(board, pin).listener = std::move(listener);
}

// Waits for the line server to go idle, then wipes every pin, line, listener and pending bit,
// taking the interrupt mask before board.lock just as change_line does.
void gpio_reset() {
    gpio_wait_interrupts();
    Board& board = ::board();
    TOVI_CRITICAL_ENTER();
    {
        std::lock_guard guard(board.lock);
        for(auto& port : board.pins)
            port.fill(PinState{});
        board.lines.fill(Line{});
        board.pending = 0;
    }
    TOVI_CRITICAL_EXIT();
}

}  // namespace host
