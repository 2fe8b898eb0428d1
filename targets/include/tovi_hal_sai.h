#pragma once

// The audio serial interface: 16-bit stereo frames at 44100 per second to the
// amplifier, fed by DMA from a circular buffer whose halves the caller
// refills in turn.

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
// the real rate reached.
void tovi_hal_sai_init(void);

// The circular buffer: `depth` frames of two samples (left, right), `depth`
// even and not 0. The buffer stays the caller's and must outlive playback.
// Not while playing.
void tovi_hal_sai_set_buffer(const int16_t* buffer, size_t depth);

// The half-played and fully-played events go to `callback` (null: none).
void tovi_hal_sai_set_callback(ToviHalSaiCallback callback, void* context);

// Starts playing the buffer from its first frame, round and round. Needs a
// buffer; starting while playing changes nothing. Not from interrupts.
void tovi_hal_sai_start(void);

// Stops playing; once it returns no event is delivered any more (called from
// the callback itself: after that callback). Stopping while stopped changes
// nothing. Not from interrupts other than the callback.
void tovi_hal_sai_stop(void);

#ifdef __cplusplus
}
#endif
