#pragma once

// The audio serial interface (block A, master transmitter) and the amplifier
// behind it. I2S frames of two 16-bit slots at 44100 per second in mono mode:
// each sample of the buffer goes out in both slots. A circular DMA transfer
// feeds it from a buffer whose halves the caller refills in turn.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOVI_HAL_SAI_SAMPLE_RATE 44100U

typedef enum {
    // The first half has been played and may be refilled.
    ToviHalSaiEventHalfTransfer = 0,
    // The second half has been played and may be refilled.
    ToviHalSaiEventTransferComplete = 1,
} ToviHalSaiEvent;

// Called in interrupt context.
typedef void (*ToviHalSaiCallback)(ToviHalSaiEvent event, void* context);

// Sets up the interface for 44100 frames per second and logs the divider and
// the real rate reached. The first call also sets up the amplifier's control
// line (amplifier off); it comes before the first start.
void tovi_hal_sai_init(void);

// The circular buffer: `count` mono samples, `count` even and not 0. The
// buffer stays the caller's and must outlive playback. Not while playing.
void tovi_hal_sai_set_buffer(const int16_t* samples, size_t count);

// The half-played and fully-played events go to `callback` (null: none).
void tovi_hal_sai_set_callback(ToviHalSaiCallback callback, void* context);

// Powers the amplifier on (65 Hz high-pass filter, about 10 ms), then starts
// the DMA over the buffer from its first sample, round and round, and enables
// the interface. Needs a buffer; starting while playing changes nothing. Not
// from interrupts.
void tovi_hal_sai_start(void);

// Disables the interface and stops its DMA, then powers the amplifier off;
// once it returns no event is delivered any more (called from the callback
// itself: after that callback). Stopping while stopped only keeps the
// amplifier off. Not from interrupts other than the callback.
void tovi_hal_sai_stop(void);

#ifdef __cplusplus
}
#endif
