/*
 * Plays an animation file as an LVGL widget. anim_image_set_source opens the file, checks its
 * header with anim_image_file_check and sizes a one-frame buffer that a canvas shows. An LVGL
 * timer then calls frame_step, which reads the next frame from the file into that buffer and moves
 * current_idx through current_range. At a range's end the step takes over the waiting range, loops
 * back or pauses the timer. The file handle, buffer and timer stay with the widget from
 * constructor to destructor, and is_loaded gates every step and control call, so a failed load
 * leaves only the placeholder.
 */
#include "anim_image.h"

#include <algorithm>

#include "anim_image_file.h"
#include "load_error_image.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"

namespace {

constexpr const char* kTag = "AnimImage";

// Valid only for objects of anim_image_lvgl_class, whose instance_size makes LVGL allocate a whole
// AnimImage.
AnimImage* as_anim_image(lv_obj_t* obj) {
    return reinterpret_cast<AnimImage*>(obj);
}

void show_placeholder(AnimImage* anim_image) {
    // The canvas only reads the placeholder's pixels.
    lv_canvas_set_buffer(anim_image->canvas, const_cast<uint8_t*>(I_load_error_9x9.data),
                         I_load_error_9x9.header.w, I_load_error_9x9.header.h, LV_COLOR_FORMAT_I1);
}

// Checked files fit the card's 32-bit offsets.
uint32_t frame_offset(const AnimImage* anim_image, uint32_t index) {
    // Frame n starts right after the header: with 10 x 10 RGB frames of 300 bytes, frame 2 starts
    // at 28 + 600 = 628. The 64-bit product keeps the multiplication itself from wrapping.
    return static_cast<uint32_t>(ANIM_IMAGE_FILE_HEADER_SIZE +
                                 uint64_t{index} * anim_image->frame_size);
}

// Each call shows one frame. For a looping range 0..2 it seeks to 28 at index 0, then reads frames
// 0, 1 and 2. After frame 2, current_idx becomes 3, passes end_idx and returns to 0, so the next
// call seeks again.
void frame_step(AnimImage* anim_image) {
    if(!anim_image->is_loaded) return;
    const AnimImageRange& range = anim_image->current_range;
    // Frames are read one after the other; only a range's start moves.
    if(anim_image->current_idx == range.begin_idx &&
       !storage_file_seek(anim_image->file, frame_offset(anim_image, range.begin_idx), true)) {
        TOVI_LOG_E(kTag, "Failed to seek animation file");
        return;
    }
    if(storage_file_read(anim_image->file, anim_image->canvas_buf, anim_image->frame_size) !=
       anim_image->frame_size) {
        TOVI_LOG_E(kTag, "Failed to read a frame from file");
        // The next tick reads the same frame again.
        storage_file_seek(anim_image->file, frame_offset(anim_image, anim_image->current_idx),
                          true);
        return;
    }
    lv_obj_invalidate(anim_image->canvas);
    anim_image->current_idx++;
    // Past end_idx the range is over. Its loop flag is read only here, so anim_image_set_loop
    // changes a running range at its next end.
    if(anim_image->current_idx <= anim_image->current_range.end_idx) return;

    // The last frame shown stays on the canvas.
    const bool ended_loop = anim_image->current_range.loop;
    const bool takes_over = anim_image->has_waiting_range;
    if(takes_over) {
        anim_image->current_range = anim_image->waiting_range;
        anim_image->has_waiting_range = false;
    }
    // Setting current_idx back to begin_idx makes the next step seek, whether the range loops, was
    // taken over, or waits paused for anim_image_start.
    anim_image->current_idx = anim_image->current_range.begin_idx;
    // A queued range plays once even when it does not loop; it pauses at its
    // own end.
    if(!takes_over && !ended_loop) lv_timer_pause(anim_image->timer);
}

// Timer callbacks run on the GUI thread under the GUI lock, so the step takes no lock of its own.
void on_timer(lv_timer_t* timer) {
    frame_step(static_cast<AnimImage*>(lv_timer_get_user_data(timer)));
}

// Closes only an open file, so a second call, or a call before any load, leaves the file
// untouched.
void unload(AnimImage* anim_image) {
    anim_image->is_loaded = false;
    if(storage_file_is_open(anim_image->file)) storage_file_close(anim_image->file);
}

// Logs why the file cannot be played; false when it cannot.
bool check_file(const AnimImageFileHeader& header, uint64_t file_size) {
    // Each fault logs its details and falls through to the shared last line; only AnimImageFileOk
    // returns true.
    switch(anim_image_file_check(&header, file_size)) {
    case AnimImageFileOk:
        return true;
    case AnimImageFileBadMagic:
        TOVI_LOG_E(kTag, "Invalid magic num: %ld", static_cast<long>(header.magic));
        break;
    case AnimImageFileBadVersion:
        TOVI_LOG_E(kTag, "Invalid  format version: %ld", static_cast<long>(header.format_version));
        break;
    case AnimImageFileBadFps:
        TOVI_LOG_E(kTag, "Unsupported fps: %ld. Must be less than %d",
                   static_cast<long>(header.fps), ANIM_IMAGE_FILE_MAX_FPS);
        break;
    case AnimImageFileBadBytesPerPixel:
        TOVI_LOG_E(kTag, "Unsupported bytes per pixel: %lu. Must be 3 (RGB888) or 1 (L8)",
                   static_cast<unsigned long>(header.bytes_per_pixel));
        break;
    case AnimImageFileBadSize:
        TOVI_LOG_E(kTag, "Frames: %ld, BPP: %ld, Width: %ld, Height: %ld",
                   static_cast<long>(header.frame_count), static_cast<long>(header.bytes_per_pixel),
                   static_cast<long>(header.width), static_cast<long>(header.height));
        TOVI_LOG_E(kTag, "Incorrect file size: %zu. Expected size: %zu",
                   static_cast<size_t>(file_size), anim_image_file_expected_size(&header));
        break;
    case AnimImageFileEmpty:
        TOVI_LOG_E(kTag, "Empty animation: %ldx%ld, %ld frames", static_cast<long>(header.width),
                   static_cast<long>(header.height), static_cast<long>(header.frame_count));
        break;
    }
    TOVI_LOG_E(kTag, "Corrupt or invalid file");
    return false;
}

// A failure after the open leaves the file open; the second unload in anim_image_set_source closes
// it.
bool load(AnimImage* anim_image, const char* path, AnimImageFileHeader* header) {
    if(!storage_file_open(anim_image->file, path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        TOVI_LOG_E(kTag, "Failed to open file %s", path);
        return false;
    }
    uint8_t bytes[ANIM_IMAGE_FILE_HEADER_SIZE];
    if(storage_file_read(anim_image->file, bytes, sizeof(bytes)) != sizeof(bytes)) {
        TOVI_LOG_E(kTag, "Failed to read file header");
        return false;
    }
    anim_image_file_header_parse(bytes, header);
    return check_file(*header, storage_file_size(anim_image->file));
}

// Sets up what the widget keeps for its whole life: the canvas as a child, a paused timer that
// repeats without end and gets its period from the file later, and a storage file handle. The
// fields start unloaded, so every call before a successful set_source does nothing.
void anim_image_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    AnimImage* anim_image = as_anim_image(obj);
    anim_image->canvas = lv_canvas_create(obj);
    anim_image->timer = lv_timer_create(on_timer, 0, anim_image);
    lv_timer_pause(anim_image->timer);
    lv_timer_set_repeat_count(anim_image->timer, -1);
    anim_image->file = storage_file_alloc(static_cast<Storage*>(tovi_record_open(RECORD_STORAGE)));
    anim_image->canvas_buf = nullptr;
    anim_image->frame_rate = 0;
    anim_image->frame_count = 0;
    anim_image->frame_size = 0;
    anim_image->current_idx = 0;
    anim_image->current_range = {};
    anim_image->waiting_range = {};
    anim_image->has_waiting_range = false;
    anim_image->is_loaded = false;
}

void anim_image_destructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    AnimImage* anim_image = as_anim_image(obj);
    lv_timer_delete(anim_image->timer);
    // The file handle and the storage record opened in the constructor are released together.
    storage_file_free(anim_image->file);
    tovi_record_close(RECORD_STORAGE);
    lv_free(anim_image->canvas_buf);
    anim_image->canvas_buf = nullptr;
}

}  // namespace

extern "C" {

// widget_lvgl_class is the base class, and instance_size covers the whole AnimImage.
const lv_obj_class_t anim_image_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = anim_image_constructor,
    .destructor_cb = anim_image_destructor,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-anim-image",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(AnimImage),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

AnimImage* anim_image_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&anim_image_lvgl_class, parent);
    return as_anim_image(obj);
}

// The timer, file and buffer are released in anim_image_destructor when LVGL deletes the object.
void anim_image_free(AnimImage* anim_image) {
    tovi_check(anim_image);
    widget_free(&anim_image->base);
}

Widget* anim_image_get_base(AnimImage* anim_image) {
    tovi_check(anim_image);
    return &anim_image->base;
}

bool anim_image_set_source(AnimImage* anim_image, const char* path) {
    tovi_check(anim_image);
    tovi_check(path);
    // Any previous file is closed and is_loaded cleared before the new file is tried.
    unload(anim_image);
    AnimImageFileHeader header{};
    anim_image->is_loaded = load(anim_image, path, &header);
    if(!anim_image->is_loaded) {
        unload(anim_image);
        // The placeholder goes on the canvas before canvas_buf is freed, so the canvas never shows
        // released memory.
        lv_timer_pause(anim_image->timer);
        show_placeholder(anim_image);
        lv_free(anim_image->canvas_buf);
        anim_image->canvas_buf = nullptr;
        anim_image->frame_size = 0;
        anim_image->frame_count = 0;
        anim_image->has_waiting_range = false;
        return false;
    }
    // A 72 x 16 RGB file gives 72 x 16 x 3 = 3456 bytes. lv_realloc resizes the previous file's
    // buffer, if there was one.
    anim_image->frame_size = static_cast<uint32_t>(anim_image_file_frame_size(&header));
    anim_image->frame_rate = header.fps;
    anim_image->frame_count = header.frame_count;
    anim_image->canvas_buf =
        static_cast<uint8_t*>(lv_realloc(anim_image->canvas_buf, anim_image->frame_size));
    tovi_check(anim_image->canvas_buf);
    lv_canvas_set_buffer(anim_image->canvas, anim_image->canvas_buf,
                         static_cast<int32_t>(header.width), static_cast<int32_t>(header.height),
                         header.bytes_per_pixel == 3 ? LV_COLOR_FORMAT_RGB888 : LV_COLOR_FORMAT_L8);
    // fps 0 gives a period of 0: a frame at every render tick.
    lv_timer_set_period(anim_image->timer, header.fps ? 1000 / header.fps : 0);
    // A loaded file has at least one frame, because AnimImageFileEmpty rejects the rest, so
    // frame_count - 1 does not wrap. At 25 fps the period set above is 40 ms.
    anim_image_set_range(anim_image, 0, header.frame_count - 1, true, false);
    return true;
}

void anim_image_set_range(
    AnimImage* anim_image, uint32_t begin, uint32_t end, bool loop, bool wait_end) {
    tovi_check(anim_image);
    tovi_check(end >= begin);
    if(!anim_image->is_loaded) return;
    // Capping with 10 frames: a range of 4..50 becomes 4..9, and 20..30 becomes 9..9, a single
    // frame.
    const uint32_t last = anim_image->frame_count - 1;
    const AnimImageRange range = {std::min(begin, last), std::min(end, last), loop};
    // Resumed first: a one-frame range that does not loop pauses again in
    // its only step.
    lv_timer_resume(anim_image->timer);
    // A queued range waits until current_idx passes the current range's end. If that range had
    // already ended and paused, it plays once more from its start before the queued one takes
    // over.
    if(wait_end) {
        anim_image->waiting_range = range;
        anim_image->has_waiting_range = true;
        return;
    }
    anim_image->current_range = range;
    anim_image->current_idx = range.begin_idx;
    anim_image->has_waiting_range = false;
    // The range's first frame shows now, the next one a period later.
    lv_timer_reset(anim_image->timer);
    frame_step(anim_image);
}

// Changes only current_range; a queued range keeps its own flag.
void anim_image_set_loop(AnimImage* anim_image, bool loop) {
    tovi_check(anim_image);
    anim_image->current_range.loop = loop;
}

// After a non-looping range has ended, resuming replays it from begin_idx, where frame_step left
// current_idx.
void anim_image_start(AnimImage* anim_image) {
    tovi_check(anim_image);
    if(anim_image->is_loaded) lv_timer_resume(anim_image->timer);
}

void anim_image_stop(AnimImage* anim_image) {
    tovi_check(anim_image);
    if(anim_image->is_loaded) lv_timer_pause(anim_image->timer);
}

// The timer is left as it is: a paused widget stays paused. Because current_idx now equals
// begin_idx, the next step seeks back.
void anim_image_rewind(AnimImage* anim_image) {
    tovi_check(anim_image);
    if(!anim_image->is_loaded) return;
    anim_image->has_waiting_range = false;
    anim_image->current_idx = anim_image->current_range.begin_idx;
}

}  // extern "C"
