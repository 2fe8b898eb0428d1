#include "ssd1320.h"

#include <array>
#include <span>

#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_spi.h"

namespace {

constexpr uint8_t kTableDelay = 0xFE;
constexpr uint8_t kTableEnd = 0xFF;
constexpr uint8_t kTableLengthMax = 15;
constexpr uint32_t kTimeoutMs = 100;
constexpr size_t kClearPiece = 32;

constexpr uint8_t kDisplayOff = 0xAE;
constexpr uint8_t kDisplayOn = 0xAF;
constexpr uint8_t kSetContrast = 0x81;

// Columns 0..79 (two pixels per column byte), rows from 0.
constexpr std::array<uint8_t, 6> kAddressWindow = {0x21, 0x00, 0x4F, 0x22, 0x00, 0x9F};

ToviHalSpiBusHandle* bus() {
    return &tovi_hal_spi_bus_handle_back_display;
}

// The bus held for the object's life.
class BusHold {
public:
    BusHold() { tovi_hal_spi_acquire(bus()); }
    ~BusHold() { tovi_hal_spi_release(bus()); }
    BusHold(const BusHold&) = delete;
    BusHold& operator=(const BusHold&) = delete;

    void command(std::span<const uint8_t> bytes) {
        tovi_hal_gpio_write(&gpio_back_display_dc, false);
        send(bytes);
    }
    void data(std::span<const uint8_t> bytes) {
        tovi_hal_gpio_write(&gpio_back_display_dc, true);
        send(bytes);
    }

private:
    // NOTE: the panel has no way to report a lost transfer; the next frame
    // rewrites the whole memory, so a late byte costs one frame at most.
    static void send(std::span<const uint8_t> bytes) {
        (void)tovi_hal_spi_bus_tx(bus(), bytes.data(), bytes.size(), kTimeoutMs);
    }
};

void run_table(std::span<const uint8_t> table) {
    size_t at = 0;
    while(at < table.size() && table[at] != kTableEnd) {
        uint8_t head = table[at];
        if(head == kTableDelay) {
            tovi_check(at + 1 < table.size());
            tovi_delay_ms(table[at + 1]);
            at += 2;
            continue;
        }
        tovi_check(head <= kTableLengthMax);
        size_t length = size_t{head} + 1;
        tovi_check(at + 1 + length <= table.size());
        ssd1320_send_command(&table[at + 1], length);
        at += 1 + length;
    }
    tovi_check(at < table.size());
}

}  // namespace

extern "C" {

// clang-format off
const uint8_t display_init_table_ssd1320[SSD1320_INIT_TABLE_SIZE] = {
    0, 0xAE,                   // display off
    1, 0xD5, 0x22,             // clock divider and oscillator frequency
    1, 0xA8, 0x4F,             // multiplex ratio 80
    1, 0xD3, 0x78,             // display offset 120
    1, 0xA2, 0x00,             // start line 0
    0, 0xA1,                   // segment remap
    0, 0xC0,                   // COM scan direction
    1, 0xDA, 0x32,             // COM pin configuration
    1, 0x81, 0x27,             // contrast
    1, 0xBC, 0x10,             // pre-charge voltage
    1, 0xD9, 0x42,             // pre-charge period
    1, 0xDB, 0x30,             // VCOMH level
    1, 0xAD, 0x10,             // reference current selection
    3, 0xD8, 0xD5, 0xF0, 0x21, // controller-specific setting
    15, 0xBE, 0x00, 0x02, 0x04, 0x06, 0x09, 0x0D, 0x11, 0x15, 0x19, 0x1E, 0x24, 0x2A, 0x31,
        0x38, 0x3F,            // gray-scale table
    1, 0x20, 0x00,             // horizontal addressing
    0, 0xA4,                   // display follows memory
    0, 0xA6,                   // normal, not inverted
    0xFF,
};
// clang-format on

void ssd1320_send_command(const uint8_t* bytes, size_t length) {
    tovi_check(bytes && length > 0);
    BusHold hold;
    hold.command({bytes, length});
}

void ssd1320_init(void) {
    // The latch first: the supply never switches on while the line becomes
    // an output.
    tovi_hal_gpio_write(&gpio_back_display_vcc_en, false);
    tovi_hal_gpio_init_simple(&gpio_back_display_vcc_en, GpioModeOutputPushPull);
    tovi_hal_gpio_write(&gpio_back_display_dc, true);
    tovi_hal_gpio_init(&gpio_back_display_dc, GpioModeOutputPushPull, GpioPullUp,
                       GpioSpeedVeryHigh);
    tovi_delay_ms(1);
    run_table(display_init_table_ssd1320);
    ssd1320_clear();
    tovi_hal_gpio_write(&gpio_back_display_vcc_en, true);
    tovi_delay_ms(5);
    ssd1320_sleep_mode(false);
    tovi_delay_ms(10);
}

void ssd1320_clear(void) {
    static constexpr std::array<uint8_t, kClearPiece> kZeros{};
    BusHold hold;
    hold.command(kAddressWindow);
    for(size_t sent = 0; sent < SSD1320_FRAME_SIZE; sent += kClearPiece)
        hold.data(kZeros);
}

void ssd1320_draw(const uint8_t* frame) {
    tovi_check(frame);
    BusHold hold;
    hold.command(kAddressWindow);
    hold.data({frame, SSD1320_FRAME_SIZE});
}

void ssd1320_set_contrast(uint8_t contrast) {
    const uint8_t command[] = {kSetContrast, contrast};
    ssd1320_send_command(command, sizeof(command));
}

void ssd1320_sleep_mode(bool sleep) {
    const uint8_t command = sleep ? kDisplayOff : kDisplayOn;
    ssd1320_send_command(&command, 1);
}

}  // extern "C"
