/*
 * Shows an animation rendered by the Lottie service; each widget opens the GUI and Lottie records
 * and owns one service task. Frames arrive on the service's thread through on_frame, which copies
 * them under the GUI lock into the ARGB8888 buffer of an LVGL canvas that stays hidden until a
 * source is ready. Setting a source configures the task, reads its canvas size, binds the buffer
 * and starts the task, and any failure hides the canvas and drops the buffer. The destructor frees
 * the task before the buffer, so no frame writes into freed memory.
 */
#include "lottie_animation.h"

#include <cstring>

#include "tovi/core/check.h"
#include "tovi/core/record.h"

namespace {

// A frame waits no longer for the GUI lock: the lock's holder may be
// waiting for the service that is running this frame.
constexpr uint32_t kFrameLockTimeoutMs = 16;

LottieAnimation* as_lottie_animation(lv_obj_t* obj) {
    return reinterpret_cast<LottieAnimation*>(obj);
}

// The service's thread, after every frame.
void on_frame(const void* buffer, void* context) {
    auto* lottie_animation = static_cast<LottieAnimation*>(context);
    // If the lock is not free within the timeout, the frame is dropped rather than queued; a later
    // frame that gets the lock replaces it.
    if(!gui_lock_timeout(lottie_animation->gui, kFrameLockTimeoutMs)) return;
    // Null while the widget has no source: the frames of a source that
    // failed to replace another are not shown.
    if(lottie_animation->canvas_buf) {
        std::memcpy(lottie_animation->canvas_buf, buffer, lottie_animation->canvas_buf_size);
        // Invalidating makes LVGL redraw the canvas from the new bytes at its next refresh.
        lv_obj_invalidate(lottie_animation->canvas);
    }
    gui_unlock(lottie_animation->gui);
}

void clear_source(LottieAnimation* lottie_animation) {
    lv_obj_add_flag(lottie_animation->canvas, LV_OBJ_FLAG_HIDDEN);
    lv_free(lottie_animation->canvas_buf);
    lottie_animation->canvas_buf = nullptr;
    // The null buffer makes on_frame skip frames until a source is bound again.
    lottie_animation->canvas_buf_size = 0;
}

void bind_buffer(LottieAnimation* lottie_animation, const LottieServiceTaskInfo& info) {
    lottie_animation->canvas_buf =
        static_cast<uint32_t*>(lv_realloc(lottie_animation->canvas_buf, info.canvas_buf_size));
    tovi_check(lottie_animation->canvas_buf);
    // Empty until the first frame arrives.
    std::memset(lottie_animation->canvas_buf, 0, info.canvas_buf_size);
    lottie_animation->canvas_buf_size = info.canvas_buf_size;
    lv_canvas_set_buffer(lottie_animation->canvas, lottie_animation->canvas_buf, info.canvas_width,
                         info.canvas_height, LV_COLOR_FORMAT_ARGB8888);
    // Marks the pixels as premultiplied alpha so LVGL blends the frames accordingly.
    lv_draw_buf_set_flag(lv_canvas_get_draw_buf(lottie_animation->canvas),
                         LV_IMAGE_FLAGS_PREMULTIPLIED);
    lv_obj_remove_flag(lottie_animation->canvas, LV_OBJ_FLAG_HIDDEN);
}

void lottie_animation_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    LottieAnimation* lottie_animation = as_lottie_animation(obj);
    lottie_animation->gui = static_cast<Gui*>(tovi_record_open(RECORD_GUI));
    lottie_animation->canvas = lv_canvas_create(obj);
    // The canvas stays hidden until a source is bound, because it has no buffer yet.
    lv_obj_add_flag(lottie_animation->canvas, LV_OBJ_FLAG_HIDDEN);
    lottie_animation->canvas_buf = nullptr;
    lottie_animation->canvas_buf_size = 0;
    auto* service = static_cast<LottieService*>(tovi_record_open(RECORD_LOTTIE));
    lottie_animation->lottie_task = lottie_service_task_alloc(service, on_frame, lottie_animation);
}

void lottie_animation_destructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    LottieAnimation* lottie_animation = as_lottie_animation(obj);
    // No frame comes after this.
    lottie_service_task_free(lottie_animation->lottie_task);
    lottie_animation->lottie_task = nullptr;
    // The Lottie record closes only after its task is freed. The GUI record stays open until last
    // because on_frame locks through it.
    tovi_record_close(RECORD_LOTTIE);
    lv_free(lottie_animation->canvas_buf);
    lottie_animation->canvas_buf = nullptr;
    tovi_record_close(RECORD_GUI);
}

}  // namespace

extern "C" {

const lv_obj_class_t lottie_animation_lvgl_class = widget_make_class(&widget_lvgl_class,
                                                                     lottie_animation_constructor,
                                                                     lottie_animation_destructor,
                                                                     "widget-lottie-animation",
                                                                     LV_SIZE_CONTENT,
                                                                     LV_SIZE_CONTENT,
                                                                     sizeof(LottieAnimation));

LottieAnimation* lottie_animation_alloc(Widget* parent) {
    tovi_check(parent);
    return as_lottie_animation(widget_create_obj(&lottie_animation_lvgl_class, parent));
}

void lottie_animation_free(LottieAnimation* lottie_animation) {
    tovi_check(lottie_animation);
    widget_free(&lottie_animation->base);
}

Widget* lottie_animation_get_base(LottieAnimation* lottie_animation) {
    tovi_check(lottie_animation);
    return &lottie_animation->base;
}

bool lottie_animation_set_source(LottieAnimation* lottie_animation, const char* file_path) {
    return lottie_animation_set_source_fit(lottie_animation, file_path, 0, 0);
}

bool lottie_animation_set_source_fit(LottieAnimation* lottie_animation,
                                     const char* file_path,
                                     uint16_t box_width,
                                     uint16_t box_height) {
    tovi_check(lottie_animation);
    tovi_check(file_path);
    LottieServiceTask* task = lottie_animation->lottie_task;
    LottieServiceTaskInfo info{};
    // Either a refused file or missing canvas info leaves the widget without a source and with its
    // canvas hidden.
    if(!lottie_service_task_set_source_fit(task, file_path, box_width, box_height) ||
       !lottie_service_task_get_info(task, &info)) {
        clear_source(lottie_animation);
        return false;
    }
    bind_buffer(lottie_animation, info);
    // A task that will not start leaves the newly bound buffer unused, so the buffer is released
    // as well.
    if(!lottie_service_task_start(task)) {
        clear_source(lottie_animation);
        return false;
    }
    return true;
}

bool lottie_animation_override_slot(LottieAnimation* lottie_animation, const char* slot_str) {
    tovi_check(lottie_animation);
    tovi_check(slot_str);
    return lottie_service_task_override_slot(lottie_animation->lottie_task, slot_str);
}

}  // extern "C"
