#pragma once

// The Lottie service: renders Lottie (JSON) animations off the GUI thread.
// A client allocates a task, points it at a file, reads the canvas size and
// starts it; from then on the service renders frames at the animation's own
// frame rate into a 32-bit ARGB buffer (premultiplied, no row padding) and
// hands each finished frame to the task's callback, on the service's
// thread. Record "lottie"; thread "LottieSrv".
//
// Every call blocks until the service has handled it. Null arguments stop
// the system.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_LOTTIE "lottie"

typedef struct LottieService LottieService;
typedef struct LottieServiceTask LottieServiceTask;

// Called on the service's thread after every frame with the task's buffer,
// valid during the call. It must not wait without limit for a lock that a
// thread waiting for the service may hold.
typedef void (*LottieServiceTaskCallback)(const void* buffer, void* context);

typedef struct {
    int32_t canvas_width;    // pixels
    int32_t canvas_height;   // pixels
    size_t canvas_buf_size;  // bytes: width x height x 4
} LottieServiceTaskInfo;

// An idle task: no source, no buffer. `callback` may be null.
LottieServiceTask* lottie_service_task_alloc(LottieService* service,
                                             LottieServiceTaskCallback callback,
                                             void* context);
// Stops its frames and releases it.
void lottie_service_task_free(LottieServiceTask* task);

// Loads the animation at `file_path` (a full storage path) at its own size.
// False (logged) for a missing, empty, oversized or malformed file, one
// without size, frames or frame rate, or a canvas above the service's
// limit; the task then keeps what it had.
bool lottie_service_task_set_source(LottieServiceTask* task, const char* file_path);
// As above, with the canvas scaled down or up to the largest size of the
// animation's shape that fits `box_width` x `box_height` (0 x 0: own size).
bool lottie_service_task_set_source_fit(LottieServiceTask* task,
                                        const char* file_path,
                                        uint16_t box_width,
                                        uint16_t box_height);

// `slot_str` is a JSON object {"<slot id>": {"p": <value>}, ...} naming
// slots of the animation; true once the animation renders with those
// values from its next frame on, at the same size and position. False
// (logged, nothing changed) for other text, unknown slots, or a task
// without a source that has slots.
bool lottie_service_task_override_slot(LottieServiceTask* task, const char* slot_str);

// False while no source is loaded; otherwise fills `task_info`.
bool lottie_service_task_get_info(const LottieServiceTask* task, LottieServiceTaskInfo* task_info);

// Renders the first frame at once and then, for an animation of more than
// one frame, one frame a period (1000 / fps ms, truncated); the position
// follows the time elapsed, so late frames are skipped, not slowed. False
// while no source is loaded.
bool lottie_service_task_start(LottieServiceTask* task);

// Service thread body (the "LottieSrv" row of the service table).
int32_t lottie_srv(void* context);

#ifdef __cplusplus
}
#endif
