#pragma once

// The Lottie service's objects, for its sources, tests and the benchmark.
// C++ only: the records own their renderer objects.

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "lottie.h"
#include "lottie_picture.h"
#include "lottie_slots.h"
#include "services/storage/storage.h"
#include "tovi/core/api_lock.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"

// One request at a time: a second client waits in the put.
#define LOTTIE_MESSAGE_QUEUE_LENGTH 1U

struct LottieService {
    ToviEventLoop* event_loop;
    ToviMessageQueue* message_queue;  // LottieServiceMessage
    Storage* storage;
    // Started tasks whose first frame is still due. The frame is a pending
    // callback of the service: a task freed before it runs is dropped here.
    std::vector<LottieServiceTask*> starting;
};

namespace lottie {

struct HeapFree {
    void operator()(void* memory) const { std::free(memory); }
};
// ARGB8888 pixels on the firmware heap.
using PixelBuffer = std::unique_ptr<uint32_t[], HeapFree>;

}  // namespace lottie

struct LottieServiceTask {
    LottieService* owner;
    ToviEventLoopTimer* timer;  // periodic, one frame a run
    lottie::PixelBuffer canvas_buf;
    lottie::Picture picture;  // the renderer's animation
    // The animation's JSON, kept only when it has slots to override.
    std::optional<lottie::SlotDocument> slots;
    LottieServiceTaskCallback callback;
    void* callback_context;
    LottieServiceTaskInfo info;
    float fps;
    float max_frame;  // total frames - 1
    float current_frame;
    uint32_t last_frame_time;  // tick of the last frame
};

typedef enum : uint8_t {
    LottieServiceRequestTypeAlloc = 0,
    LottieServiceRequestTypeFree = 1,
    LottieServiceRequestTypeSetSource = 2,
    LottieServiceRequestTypeOverrideSlot = 3,
    LottieServiceRequestTypeGetInfo = 4,
    LottieServiceRequestTypeStart = 5,
    LottieServiceRequestTypeMax = 6,
} LottieServiceRequestType;

typedef struct {
    LottieServiceRequestType type;
    union {
        struct {
            LottieServiceTaskCallback callback;
            void* callback_context;
        } alloc;
        struct {
            LottieServiceTask* task;
            const char* file_path;
            uint16_t box_width;  // 0 x 0: the animation's own size
            uint16_t box_height;
        } set_source;
        struct {
            LottieServiceTask* task;
            const char* slot_str;
        } override_slot;
        struct {
            const LottieServiceTask* task;
            LottieServiceTaskInfo* task_info;
        } get_info;
        LottieServiceTask* task;  // free, start
    } request;
    // Into the caller's frame, written before the lock is released.
    union {
        bool* boolean;
        LottieServiceTask** task;
    } result;
    ToviApiLock lock;
} LottieServiceMessage;

// The service in the calling thread, which owns its loop.
LottieService* lottie_service_alloc(void);
// After the loop has stopped, with every task freed.
void lottie_service_free(LottieService* service);

// The request handlers, on the service's thread.
void lottie_service_handle_alloc(LottieService* service, LottieServiceMessage* message);
void lottie_service_handle_free(LottieService* service, LottieServiceMessage* message);
void lottie_service_handle_set_source(LottieService* service, LottieServiceMessage* message);
void lottie_service_handle_override_slot(LottieService* service, LottieServiceMessage* message);
void lottie_service_handle_get_info(LottieService* service, LottieServiceMessage* message);
void lottie_service_handle_start(LottieService* service, LottieServiceMessage* message);

// One frame of `task`: advance by the time elapsed, render, hand over.
void lottie_service_task_update(LottieServiceTask* task);

// The position `elapsed_ms` after `position` at `fps`; past `max_frame` it
// goes back by `max_frame` once.
float lottie_frame_advance(float position, uint32_t elapsed_ms, float fps, float max_frame);
// The frame shown at `position`: the nearest whole one (halves away from
// zero), at most `max_frame`.
size_t lottie_frame_index(float position, float max_frame);
// The timer's period in ms: 1000 / fps, truncated.
uint32_t lottie_frame_period(float fps);
