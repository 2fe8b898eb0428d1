/*
 * Two test doubles stand in for the audio and status-lights services. Each owns a message queue
 * and a firmware thread that drains it, and publishes its service struct under that service's
 * record, so code under test reaches it as it would the real service. The audio double keeps the
 * played paths, a count of Stop messages and the volume, all under one mutex; the lights double
 * keeps each command. Each destructor withdraws the record first, then posts an end message its
 * thread alone treats as the end, joins the thread and frees the queue.
 */
#pragma once

// Stand-ins for the services an application talks to: "audio" and
// "status_lights" answer at once and keep what they were asked.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/audio/audio_i.h"
#include "services/status_lights/status_lights_i.h"
#include "tovi/core/api_lock.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"

namespace test {

// Published as "audio" while it lives: answers the calls and keeps what
// was asked.
class AudioStandIn {
public:
    // The queue holds 4 messages. The record is created last, once the queue and the thread
    // reading it exist, so a client that finds the record can post at once.
    AudioStandIn() : audio_(std::make_unique<Audio>()) {
        audio_->message_queue = tovi_message_queue_alloc(4, sizeof(AudioMessage));
        thread_ = tovi_thread_alloc_ex("AudioStandIn", 2048, body, this);
        tovi_thread_start(thread_);
        tovi_record_create(RECORD_AUDIO, audio_.get());
    }
    ~AudioStandIn() {
        // The record goes first, so no new client finds it while the thread is being ended.
        tovi_record_destroy(RECORD_AUDIO);
        // A Stop with a result to fill is none the service sends: the end.
        bool ended = false;
        AudioMessage end{};
        end.type = AudioMessageTypeStop;
        // The result points to a local, but the thread returns on this message before the switch,
        // so nothing is ever written through it.
        end.result = &ended;
        // If the queue is full, this waits until the thread has drained a slot.
        tovi_message_queue_put(audio_->message_queue, &end, ToviWaitForever);
        // The join comes before the queue is freed, because the thread reads from that queue up to
        // its last message.
        tovi_thread_join(thread_);
        tovi_thread_free(thread_);
        tovi_message_queue_free(audio_->message_queue);
    }
    AudioStandIn(const AudioStandIn&) = delete;
    AudioStandIn& operator=(const AudioStandIn&) = delete;

    // Returns a copy taken under the lock, so a test can inspect it while the thread keeps
    // appending.
    std::vector<std::string> played() {
        std::lock_guard guard(lock_);
        return played_;
    }
    int stops() {
        std::lock_guard guard(lock_);
        return stops_;
    }
    // Stays 0.5 until a SetVolume arrives.
    float volume() {
        std::lock_guard guard(lock_);
        return volume_;
    }

private:
    static int32_t body(void* context) {
        auto* self = static_cast<AudioStandIn*>(context);
        for(;;) {
            AudioMessage message{};
            tovi_message_queue_get(self->audio_->message_queue, &message, ToviWaitForever);
            // The end check comes before the switch, so the end message is neither counted as a
            // stop nor answered. A client's Stop carries no result, so it still reaches the count
            // below.
            if(message.type == AudioMessageTypeStop && message.result) return 0;
            {
                std::lock_guard guard(self->lock_);
                switch(message.type) {
                case AudioMessageTypePlayFile:
                    // The path is copied into the vector, and the caller's result is set only when
                    // it supplied one.
                    self->played_.emplace_back(message.path);
                    if(message.result) *message.result = true;
                    break;
                case AudioMessageTypeStop:
                    self->stops_++;
                    break;
                case AudioMessageTypeSetVolume:
                    self->volume_ = message.volume;
                    break;
                case AudioMessageTypeGetVolume:
                    *message.volume_read = self->volume_;
                    break;
                }
            }
            // The caller's API lock is released only after the mutex scope closes, so a caller
            // that wakes and then asks played() or volume() sees this message's effect.
            if(message.lock) tovi_api_lock_unlock(message.lock);
        }
    }

    std::unique_ptr<Audio> audio_;
    ToviThread* thread_ = nullptr;
    std::mutex lock_;
    std::vector<std::string> played_;
    int stops_ = 0;
    float volume_ = 0.5f;
};

// Published as "status_lights" while it lives: keeps every command sent.
class StatusLightsStandIn {
public:
    // The command queue holds 8 entries.
    StatusLightsStandIn() : lights_(std::make_unique<StatusLights>()) {
        lights_->command_queue = tovi_message_queue_alloc(8, sizeof(StatusLightsCommand));
        thread_ = tovi_thread_alloc_ex("LightsStandIn", 2048, body, this);
        tovi_thread_start(thread_);
        tovi_record_create(RECORD_STATUS_LIGHTS, lights_.get());
    }
    ~StatusLightsStandIn() {
        tovi_record_destroy(RECORD_STATUS_LIGHTS);
        // Sent with the end preset and an empty payload.
        const StatusLightsCommand end = {kEndPreset, {}};
        tovi_message_queue_put(lights_->command_queue, &end, ToviWaitForever);
        tovi_thread_join(thread_);
        tovi_thread_free(thread_);
        tovi_message_queue_free(lights_->command_queue);
    }
    StatusLightsStandIn(const StatusLightsStandIn&) = delete;
    StatusLightsStandIn& operator=(const StatusLightsStandIn&) = delete;

    std::vector<StatusLightsCommand> commands() {
        std::lock_guard guard(lock_);
        return commands_;
    }

private:
    // No preset the firmware sends.
    static constexpr StatusLightsPreset kEndPreset = StatusLightsPresetMax;

    static int32_t body(void* context) {
        auto* self = static_cast<StatusLightsStandIn*>(context);
        for(;;) {
            StatusLightsCommand command{};
            tovi_message_queue_get(self->lights_->command_queue, &command, ToviWaitForever);
            // The end preset is not stored in commands_.
            if(command.preset == kEndPreset) return 0;
            std::lock_guard guard(self->lock_);
            self->commands_.push_back(command);
        }
    }

    std::unique_ptr<StatusLights> lights_;
    ToviThread* thread_ = nullptr;
    std::mutex lock_;
    std::vector<StatusLightsCommand> commands_;
};

}  // namespace test
