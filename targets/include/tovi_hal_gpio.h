#pragma once

// Pins: modes, pulls, levels, edge interrupts, and the named pins of the
// board.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A port of sixteen pins; its layout belongs to the target.
typedef struct GpioPort GpioPort;

// One pin: its port and a mask with the pin's bit set (bit n for pin n).
typedef struct {
    GpioPort* port;
    uint16_t pin;
} GpioPin;

typedef enum {
    GpioModeInput = 0,
    GpioModeOutputPushPull = 1,
    GpioModeOutputOpenDrain = 2,
    GpioModeAltFunctionPushPull = 3,
    GpioModeAltFunctionOpenDrain = 4,
    GpioModeAnalog = 5,  // the parked state
    GpioModeInterruptRise = 6,
    GpioModeInterruptFall = 7,
    GpioModeInterruptRiseFall = 8,
    GpioModeEventRise = 9,
    GpioModeEventFall = 10,
    GpioModeEventRiseFall = 11,
} GpioMode;

typedef enum {
    GpioPullNo = 0,
    GpioPullUp = 1,
    GpioPullDown = 2,
} GpioPull;

typedef enum {
    GpioSpeedLow = 0,
    GpioSpeedMedium = 1,
    GpioSpeedHigh = 2,
    GpioSpeedVeryHigh = 3,
} GpioSpeed;

// Alternate functions: which peripheral takes the pin.
typedef enum {
    GpioAltFn0 = 0,
    GpioAltFn1 = 1,
    GpioAltFn2 = 2,
    GpioAltFn3 = 3,
    GpioAltFn4 = 4,
    GpioAltFn5 = 5,
    GpioAltFn6 = 6,
    GpioAltFn7 = 7,
    GpioAltFn8 = 8,
    GpioAltFn9 = 9,
    GpioAltFn10 = 10,
    GpioAltFn11 = 11,
    GpioAltFn12 = 12,
    GpioAltFn13 = 13,
    GpioAltFn14 = 14,
    GpioAltFn15 = 15,
} GpioAltFn;

// Runs in interrupt context: post to a queue or a semaphore, nothing more.
typedef void (*GpioExtiCallback)(void* context);

// The named pins of the board.
extern const GpioPin gpio_audio_en;
extern const GpioPin gpio_i2s_sd;
extern const GpioPin gpio_i2s_sck;
extern const GpioPin gpio_i2s_fs;
extern const GpioPin gpio_front_display_dclk_ospi_clk;
extern const GpioPin gpio_front_display_le_ospi_d1;
extern const GpioPin gpio_front_display_sdi_ospi_d0;
extern const GpioPin gpio_front_display_gclk;
extern const GpioPin gpio_front_display_scan_latch;
extern const GpioPin gpio_front_display_scan_clk;
extern const GpioPin gpio_front_display_scan_sdi;
extern const GpioPin gpio_front_display_power_en;
extern const GpioPin gpio_i2c_sda;
extern const GpioPin gpio_i2c_scl;
extern const GpioPin gpio_back_display_vcc_en;
extern const GpioPin gpio_back_display_fr;
extern const GpioPin gpio_back_display_dc;
extern const GpioPin gpio_back_display_cs;
extern const GpioPin gpio_back_display_spi_sclk;
extern const GpioPin gpio_back_display_spi_sdin;
extern const GpioPin gpio_ucpd_cc1;
extern const GpioPin gpio_ucpd_cc2;
extern const GpioPin gpio_usb_dm;
extern const GpioPin gpio_usb_dp;
extern const GpioPin gpio_sd_card_cmd;
extern const GpioPin gpio_sd_card_ck;
extern const GpioPin gpio_sd_card_d0;
extern const GpioPin gpio_sd_card_d1;
extern const GpioPin gpio_sd_card_d2;
extern const GpioPin gpio_sd_card_d3;
extern const GpioPin gpio_bq25798_irq;
extern const GpioPin gpio_917_irq;
extern const GpioPin gpio_917_swo;
extern const GpioPin gpio_917_rst;
extern const GpioPin gpio_usart1_tx;
extern const GpioPin gpio_usart1_rx;
extern const GpioPin gpio_usart1_rts;
extern const GpioPin gpio_usart1_cts;
extern const GpioPin gpio_usart2_tx;
extern const GpioPin gpio_usart2_rx;
extern const GpioPin gpio_log_usart_tx;
extern const GpioPin gpio_log_usart_rx;

// Early start: every named pin parked (analog, no pull), port clocks on.
void tovi_hal_gpio_init_early(void);

// Configures a pin. A mode or pull outside its enumeration stops the system
// with "Incorrect GpioMode" or "Incorrect GpioPull"; a speed outside its
// enumeration or a pin that is not one pin of a port stops it too. An
// interrupt mode connects the pin to the interrupt line of its number.
// Interrupt-safe.
void tovi_hal_gpio_init(const GpioPin* gpio, GpioMode mode, GpioPull pull, GpioSpeed speed);
// The same with the alternate function used by the two alternate modes.
void tovi_hal_gpio_init_ex(
    const GpioPin* gpio, GpioMode mode, GpioPull pull, GpioSpeed speed, GpioAltFn alt_fn);
// No pull, low speed.
void tovi_hal_gpio_init_simple(const GpioPin* gpio, GpioMode mode);

// Sets the output level: driven in push-pull, low or released in open drain;
// remembered in other modes until the pin becomes an output. Interrupt-safe.
void tovi_hal_gpio_write(const GpioPin* gpio, bool state);
// The level on the pin; always low in analog mode. Interrupt-safe.
bool tovi_hal_gpio_read(const GpioPin* gpio);

// Attaches `callback` to the interrupt line of the pin's number and enables
// it. One callback per number, whatever the port: adding to a number in use
// stops the system. The edges are those of the pin's interrupt mode.
void tovi_hal_gpio_add_int_callback(const GpioPin* gpio, GpioExtiCallback callback, void* context);
// Enable, disable or detach the callback added for this pin; a pin whose
// number holds no callback of its own stops the system. Edges while
// disabled are lost. Disabling and removing wait for a callback that is
// running. Interrupt-safe.
void tovi_hal_gpio_enable_int_callback(const GpioPin* gpio);
void tovi_hal_gpio_disable_int_callback(const GpioPin* gpio);
void tovi_hal_gpio_remove_int_callback(const GpioPin* gpio);

#ifdef __cplusplus
}
#endif
