/*
 * Steps a started task's animation by wall time. Each timer run measures the ticks since the last
 * frame, moves the position at the animation's rate, renders the nearest frame and passes the
 * buffer to the callback.
 */
#include <algorithm>
#include <cmath>

#include "lottie_i.h"
#include "tovi/core/kernel.h"

float lottie_frame_advance(float position, uint32_t elapsed_ms, float fps, float max_frame) {
    // For example, 30 fps over 50 ms adds 1.5 frames; with max_frame 59, a position of 58.5
    // becomes 60 and wraps to 1.
    position += static_cast<float>(elapsed_ms) / 1000.0f * fps;
    if(position > max_frame) position -= max_frame;
    return position;
}

size_t lottie_frame_index(float position, float max_frame) {
    // roundf: halves away from zero.
    return static_cast<size_t>(std::min(std::round(position), max_frame));
}

uint32_t lottie_frame_period(float fps) {
    return static_cast<uint32_t>(1000.0f / fps);
}

void lottie_service_task_update(LottieServiceTask* task) {
    const uint32_t now = tovi_get_tick();
    // Unsigned subtraction stays correct when the tick counter wraps around.
    const uint32_t elapsed = now - task->last_frame_time;
    task->last_frame_time = now;
    task->current_frame =
        lottie_frame_advance(task->current_frame, elapsed, task->fps, task->max_frame);
    lottie::picture_render(task->picture, lottie_frame_index(task->current_frame, task->max_frame),
                           task->canvas_buf.get(),
                           {task->info.canvas_width, task->info.canvas_height});
    if(task->callback) task->callback(task->canvas_buf.get(), task->callback_context);
}
