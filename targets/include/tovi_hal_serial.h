#pragma once

// The serial ports (USARTs and UARTs). Users get a port's handle from the
// serial control (tovi_hal_serial_control.h), which lends each port to one
// user at a time.
//
// Unless a function says otherwise it is for threads only. A null handle or
// an id outside the table stops the system with "Invalid serial id"; a port
// used before init (or an argument outside its enumeration) stops it too.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ToviHalSerialIdUsart1 = 0,  // the radio coprocessor's link
    ToviHalSerialIdUsart2 = 1,  // the coprocessor's boot loader
    ToviHalSerialIdUsart3 = 2,
    ToviHalSerialIdUart4 = 3,
    ToviHalSerialIdUart5 = 4,
    ToviHalSerialIdUsart6 = 5,  // the log and debug port
    ToviHalSerialIdMax = 6,     // also: no port
} ToviHalSerialId;

typedef enum {
    ToviHalSerialConfigDataBits7 = 0,
    ToviHalSerialConfigDataBits8 = 1,
    ToviHalSerialConfigDataBits9 = 2,
} ToviHalSerialConfigDataBits;

typedef enum {
    ToviHalSerialConfigParityNone = 0,
    ToviHalSerialConfigParityEven = 1,
    ToviHalSerialConfigParityOdd = 2,
} ToviHalSerialConfigParity;

typedef enum {
    ToviHalSerialConfigStopBits0_5 = 0,
    ToviHalSerialConfigStopBits1 = 1,
    ToviHalSerialConfigStopBits1_5 = 2,
    ToviHalSerialConfigStopBits2 = 3,
} ToviHalSerialConfigStopBits;

typedef enum {
    ToviHalSerialHwFlowControlNone = 0,
    // The port holds the peer back while it cannot take more bytes.
    ToviHalSerialHwFlowControlRts = 1,
    // The peer holds the port's transmitter back.
    ToviHalSerialHwFlowControlCts = 2,
    ToviHalSerialHwFlowControlRtsCts = 3,
} ToviHalSerialHwFlowControl;

typedef enum {
    ToviHalSerialDirectionNone = 0,
    ToviHalSerialDirectionTx = 1,
    ToviHalSerialDirectionRx = 2,
    ToviHalSerialDirectionTxRx = 3,
} ToviHalSerialDirection;

// Bits; one callback may carry several.
typedef enum {
    ToviHalSerialRxEventData = 1,
    // The line stayed quiet for one frame time after the last byte.
    ToviHalSerialRxEventIdle = 2,
    ToviHalSerialRxEventFrameError = 4,
    ToviHalSerialRxEventNoiseError = 8,
    ToviHalSerialRxEventParityError = 16,
    ToviHalSerialRxEventOverrunError = 32,
} ToviHalSerialRxEvent;

typedef enum {
    ToviHalSerialTxEventComplete = 1,
} ToviHalSerialTxEvent;

typedef enum {
    ToviHalSerialAutoBaudRateModeStartBit = 0,
    ToviHalSerialAutoBaudRateModeFallingEdge = 1,
    ToviHalSerialAutoBaudRateMode0x7FFrame = 2,
    ToviHalSerialAutoBaudRateMode0x55Frame = 3,
} ToviHalSerialAutoBaudRateMode;

// The rates the ports' clock (160 MHz, 8 to 16 times oversampling) divides
// down to within the receivers' tolerance.
#define TOVI_HAL_SERIAL_BAUD_MIN 300U
#define TOVI_HAL_SERIAL_BAUD_MAX 20000000U

typedef struct ToviHalSerialHandle ToviHalSerialHandle;

// Both run in interrupt context with the event bits.
typedef void (*ToviHalSerialTxCallback)(ToviHalSerialHandle* handle,
                                        ToviHalSerialTxEvent event,
                                        void* context);
typedef void (*ToviHalSerialRxCallback)(ToviHalSerialHandle* handle,
                                        ToviHalSerialRxEvent event,
                                        void* context);

// The port's handle. For the serial control, which lends them out; everyone
// else acquires ports there. Interrupt-safe.
ToviHalSerialHandle* tovi_hal_serial_get_handle(ToviHalSerialId id);
// The handle's port. Interrupt-safe.
ToviHalSerialId tovi_hal_serial_get_id(const ToviHalSerialHandle* handle);

// Powers the port up at `baud` (must be supported), 8N1, both directions, no
// flow control. Again on a running port: starts it over.
void tovi_hal_serial_init(ToviHalSerialHandle* handle, uint32_t baud);
// Stops everything (reception, transfers, callbacks) and powers the port down.
void tovi_hal_serial_deinit(ToviHalSerialHandle* handle);
void tovi_hal_serial_set_config(ToviHalSerialHandle* handle,
                                ToviHalSerialConfigDataBits data_bits,
                                ToviHalSerialConfigParity parity,
                                ToviHalSerialConfigStopBits stop_bits);

// True for TOVI_HAL_SERIAL_BAUD_MIN to TOVI_HAL_SERIAL_BAUD_MAX. Interrupt-safe.
bool tovi_hal_serial_is_baud_rate_supported(const ToviHalSerialHandle* handle, uint32_t baud);
// An unsupported rate stops the system.
void tovi_hal_serial_set_baud_rate(ToviHalSerialHandle* handle, uint32_t baud);
uint32_t tovi_hal_serial_get_baud_rate(const ToviHalSerialHandle* handle);
// Measures the peer's rate on its next frame of the given kind and takes it
// over; waits up to `timeout_us`. True when the rate was detected.
bool tovi_hal_serial_set_auto_baud_rate(ToviHalSerialHandle* handle,
                                        ToviHalSerialAutoBaudRateMode mode,
                                        uint32_t timeout_us);
void tovi_hal_serial_set_hw_flow_control(ToviHalSerialHandle* handle,
                                         ToviHalSerialHwFlowControl mode);

// Installs the callbacks (either may be null; init clears them). Once it
// returns, the previous ones are no longer called. Interrupt-safe.
void tovi_hal_serial_set_callback(ToviHalSerialHandle* handle,
                                  ToviHalSerialTxCallback tx_callback,
                                  ToviHalSerialRxCallback rx_callback,
                                  void* context);

// Sends `size` bytes, returning when they have left the port or at the
// timeout (ms; ToviWaitForever for none). Returns the bytes sent; 0 while the
// port is suspended. Any context: the log and crash reports use it.
size_t tovi_hal_serial_tx(ToviHalSerialHandle* handle,
                          const uint8_t* data,
                          size_t size,
                          uint32_t timeout_ms);
// Waits until the transmitter is idle (a DMA transfer included); false at the
// timeout.
bool tovi_hal_serial_tx_wait_complete(ToviHalSerialHandle* handle, uint32_t timeout_ms);

// Received bytes waiting in the port's receive register (a FIFO of 8) and
// the oldest of them. Interrupt-safe; rx on an empty register stops the
// system.
bool tovi_hal_serial_rx_available(ToviHalSerialHandle* handle);
uint8_t tovi_hal_serial_rx(ToviHalSerialHandle* handle);

// Interrupt reception: the rx callback gets Data for every byte that arrives
// (read it with tovi_hal_serial_rx) and Idle once the line goes quiet; with
// `report_errors` also the error bits (an overrun of the register). Starting
// it while DMA reception runs stops the system. Interrupt-safe.
void tovi_hal_serial_async_rx_start(ToviHalSerialHandle* handle, bool report_errors);
void tovi_hal_serial_async_rx_stop(ToviHalSerialHandle* handle);

// Sends `size` bytes from `buffer` in the background; the tx callback gets
// Complete when the last one has left. The buffer stays the caller's and
// must live until then. Starting while one runs stops the system.
// Interrupt-safe.
void tovi_hal_serial_dma_tx(ToviHalSerialHandle* handle, const uint8_t* buffer, size_t size);

// Circular reception into `buffer`: bytes land at the ring position, which
// wraps to 0 after `size`; the rx callback gets Data as bytes land and Idle
// once the line has been quiet for one frame time. Again while running:
// re-arms from position 0. Starting it during interrupt reception stops the
// system. Interrupt-safe.
void tovi_hal_serial_dma_rx_start(ToviHalSerialHandle* handle, uint8_t* buffer, size_t size);
void tovi_hal_serial_dma_rx_stop(ToviHalSerialHandle* handle);
// Where the next byte will land, 0 to size - 1 (the DMA's counter).
// Interrupt-safe.
size_t tovi_hal_serial_dma_rx_get_position(const ToviHalSerialHandle* handle);
// Bytes that landed since the receiver last handed ring space back, up to
// the ring size (a full ring). Interrupt-safe.
size_t tovi_hal_serial_dma_rx_available(const ToviHalSerialHandle* handle);
// Hands `count` read bytes of the ring back. With RTS flow control the peer
// is held back while the ring is full of unread bytes; without, new bytes
// overwrite the oldest. More than available stops the system. Interrupt-safe.
void tovi_hal_serial_dma_rx_consume(ToviHalSerialHandle* handle, size_t count);

// Discards what waits in the given directions: the receive register and the
// ring's unread bytes, a DMA transmission (without Complete). Interrupt-safe.
void tovi_hal_serial_clear(ToviHalSerialHandle* handle, ToviHalSerialDirection direction);

// Stops the port's clock (for low-power states) and starts it again with
// everything as it was. While suspended nothing is received or sent.
void tovi_hal_serial_suspend(ToviHalSerialHandle* handle);
void tovi_hal_serial_resume(ToviHalSerialHandle* handle);

#ifdef __cplusplus
}
#endif
