#pragma once

// The audio service: it owns the amplifier and the audio serial interface,
// streams raw sound files from storage through a ping-pong buffer, scales
// them by a master volume kept in "/data/audio.json" and tells subscribers
// when the volume changes. Record "audio"; thread "AudioSrv".
//
// A sound file (".snd") is raw PCM without a header: signed 16-bit
// little-endian samples, one channel, 44100 per second.

#include <stdbool.h>
#include <stdint.h>

#include "tovi/core/pubsub.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_AUDIO "audio"

typedef enum {
    AudioEventVolumeUpdate = 0,
} AudioEventType;

// Published on the service's hub.
typedef struct {
    AudioEventType type;
} AudioEvent;

typedef struct Audio Audio;

// Stops what plays and starts `path`; true once the file is open, its first
// data loaded and playback started. A failed play leaves the output silent.
bool audio_play_file(Audio* audio, const char* path);
// Queued: playback ends at the next half-buffer boundary.
void audio_stop(Audio* audio);
// Queued; `volume` in 0.0..1.0 (outside stops the system). Stored in the
// data file, then announced with AudioEventVolumeUpdate.
void audio_set_volume(Audio* audio, float volume);
float audio_get_volume(Audio* audio);
// The hub of AudioEvent.
ToviPubSub* audio_get_pubsub(Audio* audio);

// Service thread body (the "AudioSrv" row of the service table).
int32_t audio_srv(void* context);

#ifdef __cplusplus
}
#endif
