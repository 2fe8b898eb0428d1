#pragma once

// The audio service object, for the service body, tests and benchmarks.

#include <stddef.h>
#include <stdint.h>

#include "audio.h"
#include "services/storage/storage.h"
#include "tovi/core/api_lock.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/pubsub.h"

#ifdef __cplusplus
extern "C" {
#endif

#define AUDIO_MESSAGE_QUEUE_LENGTH 8U
// The ping-pong buffer: two halves of 2048 samples, 46.4 ms each.
#define AUDIO_BUFFER_SAMPLES 4096U
#define AUDIO_HALF_SAMPLES (AUDIO_BUFFER_SAMPLES / 2U)
#define AUDIO_HALF_BYTES (AUDIO_HALF_SAMPLES * sizeof(int16_t))
#define AUDIO_BUFFER_BYTES (AUDIO_BUFFER_SAMPLES * sizeof(int16_t))

#define AUDIO_CONFIG_PATH "/data/audio.json"
#define AUDIO_CONFIG_KEY_VOLUME "volume"

// Bits of the loop's custom events: the DMA's half-transfer event (the first
// half played) is Ping, its transfer-complete event Pong.
typedef enum {
    AudioBufferIndexPing = 1,
    AudioBufferIndexPong = 2,
    AudioBufferIndexBoth = 3,
} AudioBufferIndex;

typedef enum {
    AudioMessageTypePlayFile = 0,
    AudioMessageTypeStop = 1,
    AudioMessageTypeSetVolume = 2,
    AudioMessageTypeGetVolume = 3,
} AudioMessageType;

// 16 bytes on the device (4-byte pointers). Results are written before the
// lock is released.
typedef struct {
    AudioMessageType type;
    ToviApiLock lock;  // the caller waits on it; null for queued-only messages
    bool* result;      // or null
    union {
        const char* path;    // play
        float volume;        // set
        float* volume_read;  // get
    };
} AudioMessage;

struct Audio {
    ToviEventLoop* event_loop;
    ToviMessageQueue* message_queue;  // AudioMessage
    Storage* storage;
    File* file;  // reused for every sound
    ToviPubSub* event_pubsub;
    // Shared with the DMA: the service refills one half while the other
    // plays.
    int16_t buffer[AUDIO_BUFFER_SAMPLES];
    float volume;  // 0.0..1.0
    bool should_stop;
};

// The start in the calling thread, which owns the loop and whose application
// folder holds "/data/audio.json": loop, queue, storage, the volume, the
// audio interface's buffer and callback. Publishes on `event_pubsub`, which
// outlives the service (hubs are never freed).
Audio* audio_alloc(ToviPubSub* event_pubsub);
// After the loop has stopped, in the owning thread: the output stops.
void audio_free(Audio* audio);

// The refill for the custom events `events` (AudioBufferIndex bits) of the
// loop: stops the output once asked to, otherwise reads what follows in the
// file into the halves that have been played.
void audio_refill(Audio* audio, uint32_t events);

// `bytes` read into `samples` (room for `capacity` samples): the rest is
// zeroed, an odd trailing byte ending up as the low byte of a sample, and
// the samples read are scaled by `volume`, rounded half away from zero.
void audio_prepare_samples(int16_t* samples, size_t capacity, size_t bytes, float volume);

#ifdef __cplusplus
}
#endif
