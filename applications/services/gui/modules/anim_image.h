#pragma once

// The animated image: plays an ".anim" file (anim_image_file.h) from
// storage on a canvas, one frame in memory at a time, streaming frames at
// the file's rate. Plays frame ranges, looping or once, and a range queued
// to follow the current one. A file that cannot be loaded shows the 9 x 9
// placeholder. All calls need the GUI lock; the frame timer runs on the GUI
// thread.

#include <stdbool.h>
#include <stdint.h>

#include "services/storage/storage.h"
#include "widget.h"

#ifdef __cplusplus
extern "C" {
#endif

// Frame indices, both inclusive.
typedef struct {
    uint32_t begin_idx;
    uint32_t end_idx;
    bool loop;
} AnimImageRange;

typedef struct {
    Widget base;
    lv_obj_t* canvas;      // shows canvas_buf
    lv_timer_t* timer;     // one frame per run
    uint8_t* canvas_buf;   // one frame, frame_size bytes
    File* file;            // open while loaded
    uint32_t frame_rate;   // frames per second
    uint32_t frame_count;  // in the file
    uint32_t frame_size;   // bytes
    uint32_t current_idx;  // the next frame to show
    AnimImageRange current_range;
    AnimImageRange waiting_range;
    bool has_waiting_range;
    bool is_loaded;
} AnimImage;

// Name "widget-anim-image", content-sized.
extern const lv_obj_class_t anim_image_lvgl_class;

AnimImage* anim_image_alloc(Widget* parent);
void anim_image_free(AnimImage* anim_image);
Widget* anim_image_get_base(AnimImage* anim_image);

// Opens and checks the file, then plays all of it in a loop from frame 0.
// False (logged, placeholder shown) when it cannot be used.
bool anim_image_set_source(AnimImage* anim_image, const char* path);
// Indices are capped at the last frame; `end` below `begin` stops the
// system. `wait_end` queues the range to follow the current one; otherwise
// it starts at once. Ignored while nothing is loaded.
void anim_image_set_range(
    AnimImage* anim_image, uint32_t begin, uint32_t end, bool loop, bool wait_end);
void anim_image_set_loop(AnimImage* anim_image, bool loop);
// Resume and pause; the position is kept.
void anim_image_start(AnimImage* anim_image);
void anim_image_stop(AnimImage* anim_image);
// Back to the current range's first frame; a queued range is dropped.
void anim_image_rewind(AnimImage* anim_image);

#ifdef __cplusplus
}
#endif
