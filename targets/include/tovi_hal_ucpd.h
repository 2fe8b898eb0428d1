#pragma once

// The USB Type-C / Power Delivery controller (UCPD) of the USB-C port, as a
// sink: the Type-C detectors on the two configuration channels (CC1, CC2),
// and the Power Delivery transceiver on the selected line, with reception
// and transmission by DMA. One port, one user (the Power Delivery engine).

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "tovi_hal_dma.h"

#ifdef __cplusplus
extern "C" {
#endif

// The voltage state of a CC line as a sink sees it: the current the source
// advertises with its pull-up, or nothing attached.
typedef enum {
    ToviHalUcpdCcLevelNone = 0,
    ToviHalUcpdCcLevelUsbDefault = 1,  // default USB power (500 mA)
    ToviHalUcpdCcLevel1500ma = 2,
    ToviHalUcpdCcLevel3000ma = 3,
} ToviHalUcpdCcLevel;

typedef enum {
    ToviHalUcpdCcLineNone = 0,
    ToviHalUcpdCcLine1 = 1,
    ToviHalUcpdCcLine2 = 2,
} ToviHalUcpdCcLine;

// The ordered set that starts a message. The controller recognises SOP (and
// hard resets) only; the others are named for what it reports.
typedef enum {
    ToviHalUcpdOrderedSetSop = 0,
    ToviHalUcpdOrderedSetSop1 = 1,
    ToviHalUcpdOrderedSetSop2 = 2,
    ToviHalUcpdOrderedSetSop1Debug = 3,
    ToviHalUcpdOrderedSetSop2Debug = 4,
    ToviHalUcpdOrderedSetCableReset = 5,
    ToviHalUcpdOrderedSetSopExt1 = 6,
    ToviHalUcpdOrderedSetSopExt2 = 7,
} ToviHalUcpdOrderedSet;

// Interrupt events (bits). Type-C events and hard resets are always
// reported; the message events only while the message interrupts are on.
typedef enum {
    ToviHalUcpdEventTypeCCc1 = 1 << 0,  // the voltage state of CC1 changed
    ToviHalUcpdEventTypeCCc2 = 1 << 1,
    ToviHalUcpdEventRxOrderedSet = 1 << 2,  // a message starts: its ordered set is readable
    ToviHalUcpdEventRxMessageEnd = 1 << 3,  // the message is in the DMA buffer
    ToviHalUcpdEventRxError = 1 << 4,       // with RxMessageEnd: CRC error or overrun
    ToviHalUcpdEventRxHardReset = 1 << 5,
    ToviHalUcpdEventTxMessageSent = 1 << 6,
} ToviHalUcpdEvent;

// Runs in interrupt context with the events that were pending (already
// cleared). It may call every function below marked interrupt-safe.
typedef void (*ToviHalUcpdCallback)(uint32_t events, void* context);

// Sets the controller up as a sink: CC pins analog, clocks on, SOP and hard
// reset recognised, the two DMA channels (lent by the caller) for reception
// and transmission, sink termination (Rd) on both lines instead of the
// dead-battery pull-downs, the Type-C detectors on. Pending Type-C events of
// the start are cleared. A second init without deinit stops the system.
void tovi_hal_ucpd_init(ToviHalDmaChannel rx_dma_channel, ToviHalDmaChannel tx_dma_channel);
// Everything off again, the callback removed; the lines keep Rd.
void tovi_hal_ucpd_deinit(void);

// Installs the interrupt handler at the highest priority; null removes it.
// Not from interrupts.
void tovi_hal_ucpd_set_callback(ToviHalUcpdCallback callback, void* context);

// The voltage states of both lines as the detectors last measured them.
// Interrupt-safe.
void tovi_hal_ucpd_get_cc_levels(ToviHalUcpdCcLevel* cc1, ToviHalUcpdCcLevel* cc2);
// The detectors follow the lines (a change raises a Type-C event), or hold
// their last state. Interrupt-safe.
void tovi_hal_ucpd_typec_enable(void);
void tovi_hal_ucpd_typec_disable(void);

// The line the transceiver works on. Interrupt-safe.
void tovi_hal_ucpd_set_cc_line(ToviHalUcpdCcLine line);
// The receiver: messages and hard resets are only seen while it is on.
// Interrupt-safe.
void tovi_hal_ucpd_rx_enable(void);
void tovi_hal_ucpd_rx_disable(void);
// The message events on or off. Interrupt-safe.
void tovi_hal_ucpd_message_interrupts_enable(void);
void tovi_hal_ucpd_message_interrupts_disable(void);

// Arms the receive DMA: the next message's bytes (header, data objects;
// without CRC) go to `buffer`, at most `size` of them (more is an overrun,
// reported as RxError). The buffer belongs to the controller until
// tovi_hal_ucpd_rx_dma_stop(). Interrupt-safe.
void tovi_hal_ucpd_rx_dma_start(uint8_t* buffer, size_t size);
// Stops it and clears an overrun; returns the bytes received. Interrupt-safe.
size_t tovi_hal_ucpd_rx_dma_stop(void);
// The ordered set of the message being received. Interrupt-safe.
ToviHalUcpdOrderedSet tovi_hal_ucpd_get_rx_ordered_set(void);

// Sends `length` bytes (1 to 32) of `data` after `ordered_set`; TxMessageSent
// follows. `data` belongs to the controller until
// then. A transmission while one is in progress stops the system.
// Interrupt-safe.
void tovi_hal_ucpd_tx_start(ToviHalUcpdOrderedSet ordered_set, const uint8_t* data, size_t length);
// Sends a hard reset (no event follows). Interrupt-safe.
void tovi_hal_ucpd_tx_hard_reset(void);

#ifdef __cplusplus
}
#endif
