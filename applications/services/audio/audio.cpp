/*
 * Runs the audio service in one event-loop thread that owns the file handle, the ping-pong buffer
 * and the volume. Public calls post AudioMessage values to the queue. Play and get-volume wait on
 * an API lock until on_message has run; stop and set-volume return at once. The audio interface's
 * interrupt only sets a custom event per played half. audio_refill then reads the next file data
 * into that half, scaled by the volume, or stops the output once should_stop is set. The volume is
 * loaded from and saved to the JSON config, and each change is published.
 */
#include "audio.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio_i.h"
#include "toolbox/json_config.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"
#include "tovi_hal_sai.h"

namespace {

constexpr const char* kTag = "Audio";
constexpr float kVolumeDefault = 1.0f;
// In the order the DMA sends them.
constexpr std::array kHalves = {AudioBufferIndexPing, AudioBufferIndexPong};

static_assert(sizeof(AudioMessage) <= 4 * sizeof(void*), "16 bytes with 4-byte pointers");

bool volume_in_range(float volume) {
    // NaN fails both comparisons.
    return volume >= 0.0f && volume <= 1.0f;
}

float load_volume() {
    float volume = kVolumeDefault;
    const float fallback = kVolumeDefault;
    // A missing file or key is written with the default.
    if(json_config_read_single_number(AUDIO_CONFIG_PATH, AUDIO_CONFIG_KEY_VOLUME, &volume,
                                      &fallback) == JsonConfigStatusError) {
        TOVI_LOG_E(kTag, "Failed to read volume, using %.1f", (double)kVolumeDefault);
        return kVolumeDefault;
    }
    // A stored 1.5, or a negative value, falls back to 1.0 rather than being clamped.
    if(!volume_in_range(volume)) {
        TOVI_LOG_E(kTag, "Stored volume out of range, using %.1f", (double)kVolumeDefault);
        return kVolumeDefault;
    }
    return volume;
}

int16_t* half_of(Audio* audio, AudioBufferIndex index) {
    // Ping is samples 0..2047 and Pong starts at sample 2048.
    return audio->buffer + (index == AudioBufferIndexPing ? 0 : AUDIO_HALF_SAMPLES);
}

size_t read_file(Audio* audio, int16_t* samples, size_t bytes) {
    // With no open file, for example after a stop closed it, the read yields 0, which the refill
    // treats as the end of the file.
    if(!storage_file_is_open(audio->file)) return 0;
    return storage_file_read(audio->file, samples, bytes);
}

// Reads what follows in the file into the half that has been played; false
// at the end of the file, which leaves the half as it is and asks for the
// stop at the next event.
bool refill_half(Audio* audio, AudioBufferIndex index) {
    int16_t* half = half_of(audio, index);
    const size_t read = read_file(audio, half, AUDIO_HALF_BYTES);
    // Any non-zero read, even shorter than a half, is played with its tail zeroed by
    // audio_prepare_samples. Only a read of 0 ends the sound.
    if(read == 0) {
        audio->should_stop = true;
        return false;
    }
    audio_prepare_samples(half, AUDIO_HALF_SAMPLES, read, audio->volume);
    return true;
}

bool play(Audio* audio, const char* path) {
    // The output stops before the buffer is reloaded. should_stop is cleared so a stop left over
    // from the last sound does not end this one.
    tovi_hal_sai_stop();
    audio->should_stop = false;

    // A file still open from the previous sound is closed first, and a failed close fails the
    // play.
    if(storage_file_is_open(audio->file) && !storage_file_close(audio->file)) return false;
    if(!storage_file_open(audio->file, path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        storage_file_close(audio->file);
        TOVI_LOG_E(kTag, "Failed to open file: %s", path);
        return false;
    }
    // The first load fills both halves, up to 8192 bytes.
    const size_t read = read_file(audio, audio->buffer, AUDIO_BUFFER_BYTES);
    if(read == 0) {
        // Closed so that nobody waits for the path behind a silent handle.
        storage_file_close(audio->file);
        TOVI_LOG_E(kTag, "Failed to load file data: %s", path);
        return false;
    }
    audio_prepare_samples(audio->buffer, AUDIO_BUFFER_SAMPLES, read, audio->volume);
    tovi_hal_sai_start();
    return true;
}

void set_volume(Audio* audio, float volume) {
    // The new volume applies to halves prepared from now on. Samples already in the buffer keep
    // their old scale.
    audio->volume = volume;
    if(json_config_write_single_number(AUDIO_CONFIG_PATH, AUDIO_CONFIG_KEY_VOLUME, volume) !=
       JsonConfigStatusOk) {
        TOVI_LOG_E(kTag, "Failed to save volume");
    }
    // The event is published even when saving failed.
    AudioEvent event = {AudioEventVolumeUpdate};
    tovi_pubsub_publish(audio->event_pubsub, &event);
}

void on_message(void* object, void* context) {
    auto* audio = static_cast<Audio*>(context);
    AudioMessage message;
    // The zero timeout turns an empty queue into a failed check rather than a wait.
    tovi_check(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &message, 0) ==
               ToviStatusOk);
    switch(message.type) {
    case AudioMessageTypePlayFile: {
        const bool played = play(audio, message.path);
        // audio_play_file always passes a result pointer; the null test covers messages built
        // without one.
        if(message.result) *message.result = played;
        break;
    }
    case AudioMessageTypeStop:
        // Stop only sets the flag; the output halts at the next half event in audio_refill.
        audio->should_stop = true;
        break;
    case AudioMessageTypeSetVolume:
        set_volume(audio, message.volume);
        break;
    case AudioMessageTypeGetVolume:
        *message.volume_read = audio->volume;
        break;
    }
    // Queued-only messages carry no lock, because no caller waits on them.
    if(message.lock) tovi_api_lock_unlock(message.lock);
}

void on_custom_event(uint32_t events, void* context) {
    audio_refill(static_cast<Audio*>(context), events);
}

// Interrupt context: the refill happens in the service thread.
void on_sai_event(ToviHalSaiEvent event, void* context) {
    auto* audio = static_cast<Audio*>(context);
    // audio_refill reads these bits as AudioBufferIndex values, so HAL event n arrives as bit 1 <<
    // n.
    tovi_event_loop_set_custom_event(audio->event_loop, 1U << event);
}

void post(Audio* audio, const AudioMessage& message) {
    // With all 8 slots full, the caller blocks until the service takes a message.
    tovi_check(tovi_message_queue_put(audio->message_queue, &message, ToviWaitForever) ==
               ToviStatusOk);
}

// Queues `message` and waits until the service has carried it out.
void call(Audio* audio, AudioMessage message) {
    message.lock = tovi_api_lock_alloc_locked();
    post(audio, message);
    // The caller blocks here, so the pointers the message carries (path, result, volume_read) stay
    // valid until on_message is done with them.
    tovi_api_lock_wait_unlock_and_free(message.lock);
}

}  // namespace

extern "C" {

void audio_prepare_samples(int16_t* samples, size_t capacity, size_t bytes, float volume) {
    tovi_check(samples && bytes <= capacity * sizeof(int16_t));
    std::memset(reinterpret_cast<uint8_t*>(samples) + bytes, 0, capacity * sizeof(int16_t) - bytes);
    // At full volume the samples are left as read; only the tail was zeroed.
    if(volume >= 1.0f) return;
    // An odd trailing byte counts as a sample of its own.
    const size_t count = (bytes + 1) / sizeof(int16_t);
    for(size_t index = 0; index < count; index++) {
        // Scaling by at most 1.0 stays within int16_t. lround rounds 3 at 0.5 to 2 and -3 to -2.
        samples[index] =
            static_cast<int16_t>(std::lround(static_cast<float>(samples[index]) * volume));
    }
}

void audio_refill(Audio* audio, uint32_t events) {
    tovi_check(audio);
    // The stop is acted on at the first half event after it was asked for. Both the output and the
    // file are closed, so later reads return 0.
    if(audio->should_stop) {
        tovi_hal_sai_stop();
        storage_file_close(audio->file);
        return;
    }
    if((events & AudioBufferIndexBoth) == AudioBufferIndexBoth) {
        // A whole half went by unrefilled and played again; the file goes on
        // from where it was, one half after the other.
        TOVI_LOG_W(kTag, "Possible SAI underrun");
    }
    for(AudioBufferIndex index : kHalves) {
        // Ping is refilled before Pong. At the end of the file the loop breaks, so the other
        // flagged half is not read.
        if((events & index) && !refill_half(audio, index)) break;
    }
}

Audio* audio_alloc(ToviPubSub* event_pubsub) {
    tovi_check(event_pubsub);
    // Audio{} value-initialises every field, so the buffer starts as silence.
    auto* audio = new(malloc(sizeof(Audio))) Audio{};
    audio->event_loop = tovi_event_loop_alloc();
    audio->message_queue =
        tovi_message_queue_alloc(AUDIO_MESSAGE_QUEUE_LENGTH, sizeof(AudioMessage));
    audio->storage = static_cast<Storage*>(tovi_record_open(RECORD_STORAGE));
    audio->file = storage_file_alloc(audio->storage);
    audio->volume = load_volume();
    audio->should_stop = false;
    tovi_event_loop_subscribe_message_queue(audio->event_loop, audio->message_queue,
                                            ToviEventLoopEventIn, on_message, audio);
    tovi_event_loop_set_custom_event_callback(audio->event_loop, on_custom_event, audio);
    // The interface keeps this address, which is inside the Audio object. The object must
    // therefore stay put until audio_free.
    tovi_hal_sai_set_buffer(audio->buffer, AUDIO_BUFFER_SAMPLES);
    tovi_hal_sai_set_callback(on_sai_event, audio);
    audio->event_pubsub = event_pubsub;
    return audio;
}

void audio_free(Audio* audio) {
    tovi_check(audio);
    // The output and its callback go first, so no interrupt sets events on a loop that is about to
    // be freed.
    tovi_hal_sai_stop();
    tovi_hal_sai_set_callback(nullptr, nullptr);
    tovi_event_loop_unsubscribe(audio->event_loop, audio->message_queue);
    storage_file_free(audio->file);
    tovi_record_close(RECORD_STORAGE);
    tovi_message_queue_free(audio->message_queue);
    tovi_event_loop_free(audio->event_loop);
    // An explicit destructor call plus free matches the placement new in audio_alloc.
    audio->~Audio();
    free(audio);
}

bool audio_play_file(Audio* audio, const char* path) {
    tovi_check(audio && path);
    bool played = false;
    AudioMessage message{};
    message.type = AudioMessageTypePlayFile;
    message.result = &played;
    message.path = path;
    call(audio, message);
    return played;
}

void audio_stop(Audio* audio) {
    tovi_check(audio);
    // Zero-initialised, so lock stays null and on_message unlocks nothing. The call returns before
    // the stop takes effect.
    AudioMessage message{};
    message.type = AudioMessageTypeStop;
    post(audio, message);
}

void audio_set_volume(Audio* audio, float volume) {
    tovi_check(audio);
    // The range is checked in the caller's thread, before anything is queued.
    if(!volume_in_range(volume)) tovi_crash("Audio volume out of range");
    AudioMessage message{};
    message.type = AudioMessageTypeSetVolume;
    message.volume = volume;
    post(audio, message);
}

float audio_get_volume(Audio* audio) {
    tovi_check(audio);
    float volume = 0.0f;
    AudioMessage message{};
    message.type = AudioMessageTypeGetVolume;
    message.volume_read = &volume;
    call(audio, message);
    return volume;
}

ToviPubSub* audio_get_pubsub(Audio* audio) {
    tovi_check(audio);
    return audio->event_pubsub;
}

int32_t audio_srv(void* context) {
    (void)context;
    // The hub is made here and never freed. audio_alloc runs in this thread, which then drives the
    // loop.
    ToviPubSub* pubsub = tovi_pubsub_alloc();
    Audio* audio = audio_alloc(pubsub);
    tovi_record_create(RECORD_AUDIO, audio);
    tovi_event_loop_run(audio->event_loop);
    return 0;
}

}  // extern "C"
