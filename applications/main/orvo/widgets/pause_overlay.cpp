/*
 * Builds a hidden, full-size overlay from three children stacked in creation order: a snapshot
 * image that is blurred and dimmed, a centred row of pause icon and "PAUSED" label, and a mask
 * animation blended additively on top. pause_overlay_show drives it through LVGL animations.
 * Showing captures the display into the snapshot, starts an endless blink of the icon, drops the
 * row in from above and replays the mask once. Hiding fades the whole overlay out and sets it
 * hidden at the end. Each call first deletes the animations on the overlay, the row and the icon,
 * so a new call replaces whatever was running.
 */
#include "pause_overlay.h"

#include "main/orvo/orvo_presets.h"
#include "services/gui/modules/label.h"
#include "tovi/core/check.h"

namespace {

constexpr const char* kPausePath = ORVO_ASSETS_PATH "images/pause_5x5.bin";
constexpr const char* kMaskPath = ORVO_ANIMATIONS_PATH "transition_pause_72x16.anim";
constexpr uint8_t kBlur = 255;  // two box passes
constexpr uint8_t kDim = 160;
// The row rests one pixel above centre and drops in from four above, three pixels in all.
constexpr int32_t kLayoutY = -1;
constexpr int32_t kLayoutDropFrom = -4;
// The drop starts 83 ms after showing and takes 333 ms.
constexpr uint32_t kDropMs = 333;
constexpr uint32_t kDropDelayMs = 83;
// Control points on LVGL's 1024-per-unit bezier scale; the last value, 3.0, carries the row past
// its rest position before it settles.
constexpr int16_t kDropBezier[4] = {614, 0, 307, 3072};
// Each blink fades out over 666 ms and back over 666 ms, first starting 416 ms after showing.
constexpr uint32_t kBlinkMs = 666;
constexpr uint32_t kBlinkDelayMs = 416;
constexpr uint32_t kFadeOutMs = 200;

PauseOverlay* as_overlay(lv_obj_t* obj) {
    return reinterpret_cast<PauseOverlay*>(obj);
}

void pause_overlay_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    PauseOverlay* overlay = as_overlay(obj);
    // Hidden from creation; only pause_overlay_show makes it visible.
    lv_obj_add_flag(obj, LV_OBJ_FLAG_HIDDEN);

    overlay->snap = snap_image_alloc(&overlay->base);
    snap_image_set_effect(overlay->snap, SnapImageEffectBlur, kBlur);
    snap_image_set_effect(overlay->snap, SnapImageEffectDim, kDim);

    overlay->layout = flex_layout_alloc(&overlay->base, FlexLayoutTypeRow);
    Widget* layout = flex_layout_get_base(overlay->layout);
    lv_obj_set_size(&layout->obj, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    flex_layout_set_spacing(overlay->layout, 4);
    flex_layout_set_align(overlay->layout, FlexLayoutAlignStart, FlexLayoutAlignCenter,
                          FlexLayoutAlignCenter);
    // Once aligned to the centre, y is an offset from it, and the drop animates that offset.
    widget_set_align(layout, AlignCenter);
    widget_set_pos_y(layout, kLayoutY);
    overlay->pause_img = image_alloc(layout);
    lv_obj_set_height(&overlay->pause_img->base.obj, LV_SIZE_CONTENT);
    image_set_source(overlay->pause_img, kPausePath);
    Label* text = label_alloc(layout);
    lv_obj_set_height(&text->base.obj, LV_SIZE_CONTENT);
    lv_obj_set_style_text_color(&text->base.obj, lv_color_white(), LV_PART_MAIN);
    label_set_text(text, "PAUSED");

    overlay->mask = anim_image_alloc(&overlay->base);
    anim_image_set_source(overlay->mask, kMaskPath);
    // Played once, then kept stopped until a show rewinds and starts it.
    anim_image_set_loop(overlay->mask, false);
    anim_image_stop(overlay->mask);
    // The frames are drawn by the inner canvas: the blend mode goes there.
    lv_obj_set_style_blend_mode(overlay->mask->canvas, LV_BLEND_MODE_ADDITIVE, LV_PART_MAIN);
}

// Exec callback shared by the blink and the fade-out.
void set_opacity(void* var, int32_t value) {
    lv_obj_set_style_opa(static_cast<lv_obj_t*>(var), static_cast<lv_opa_t>(value), LV_PART_MAIN);
}

void set_y(void* var, int32_t value) {
    lv_obj_set_y(static_cast<lv_obj_t*>(var), value);
}

// Start callbacks run once the delay is over, so the row appears only when it begins to fall.
void show_on_start(lv_anim_t* a) {
    lv_obj_remove_flag(static_cast<lv_obj_t*>(a->var), LV_OBJ_FLAG_HIDDEN);
}

// Completion callback of the fade-out, leaving the overlay hidden at full transparency.
void hide_on_end(lv_anim_t* a) {
    lv_obj_add_flag(static_cast<lv_obj_t*>(a->var), LV_OBJ_FLAG_HIDDEN);
}

// Removes every animation on these three objects, whatever its exec callback; the mask's own
// playback is not among them.
void delete_animations(PauseOverlay* overlay) {
    lv_anim_delete(&overlay->base.obj, nullptr);
    lv_anim_delete(&flex_layout_get_base(overlay->layout)->obj, nullptr);
    lv_anim_delete(&overlay->pause_img->base.obj, nullptr);
}

void start_blink(PauseOverlay* overlay) {
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, &overlay->pause_img->base.obj);
    lv_anim_set_exec_cb(&a, set_opacity);
    // From fully covering to clear and back, forever, eased both ways.
    lv_anim_set_values(&a, LV_OPA_COVER, LV_OPA_TRANSP);
    lv_anim_set_duration(&a, kBlinkMs);
    lv_anim_set_playback_duration(&a, kBlinkMs);
    lv_anim_set_delay(&a, kBlinkDelayMs);
    lv_anim_set_repeat_count(&a, LV_ANIM_REPEAT_INFINITE);
    lv_anim_set_path_cb(&a, lv_anim_path_ease_in_out);
    lv_anim_start(&a);
}

void start_drop(PauseOverlay* overlay) {
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, &flex_layout_get_base(overlay->layout)->obj);
    lv_anim_set_exec_cb(&a, set_y);
    lv_anim_set_values(&a, kLayoutDropFrom, kLayoutY);
    lv_anim_set_duration(&a, kDropMs);
    lv_anim_set_delay(&a, kDropDelayMs);
    lv_anim_set_path_cb(&a, lv_anim_path_custom_bezier3);
    lv_anim_set_bezier3_param(&a, kDropBezier[0], kDropBezier[1], kDropBezier[2], kDropBezier[3]);
    lv_anim_set_start_cb(&a, show_on_start);
    lv_anim_start(&a);
}

void start_fade_out(PauseOverlay* overlay) {
    lv_anim_t a;
    lv_anim_init(&a);
    // Opacity on the overlay fades all its children with it.
    lv_anim_set_var(&a, &overlay->base.obj);
    lv_anim_set_exec_cb(&a, set_opacity);
    lv_anim_set_values(&a, LV_OPA_COVER, LV_OPA_TRANSP);
    lv_anim_set_duration(&a, kFadeOutMs);
    lv_anim_set_path_cb(&a, lv_anim_path_ease_in_out);
    lv_anim_set_completed_cb(&a, hide_on_end);
    lv_anim_start(&a);
}

}  // namespace

extern "C" {

const lv_obj_class_t pause_overlay_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = pause_overlay_constructor,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-pause-overlay",
    .width_def = LV_PCT(100),
    .height_def = LV_PCT(100),
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(PauseOverlay),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

PauseOverlay* pause_overlay_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&pause_overlay_lvgl_class, parent);
    auto* overlay = as_overlay(obj);
    widget_set_scrollbar_mode(&overlay->base, WidgetScrollBarModeOff);
    return overlay;
}

void pause_overlay_free(PauseOverlay* overlay) {
    tovi_check(overlay);
    lv_obj_delete(&overlay->base.obj);
}

void pause_overlay_show(PauseOverlay* overlay, bool show) {
    tovi_check(overlay);
    delete_animations(overlay);
    // Hiding only fades; the hidden flag comes when the fade completes.
    if(!show) {
        start_fade_out(overlay);
        return;
    }
    // Captures before the overlay is made visible below, so the snapshot holds the screen and not
    // the overlay.
    snap_image_capture_display(overlay->snap);
    start_blink(overlay);
    start_drop(overlay);
    // Restores the full opacity that a finished or interrupted fade-out left lower.
    lv_obj_set_style_opa(&overlay->base.obj, LV_OPA_COVER, LV_PART_MAIN);
    // Rewinding lets the mask play from its first frame on every show.
    anim_image_rewind(overlay->mask);
    anim_image_start(overlay->mask);
    // Shown by the drop when its delay is over.
    widget_set_visible(flex_layout_get_base(overlay->layout), false);
    widget_set_visible(&overlay->base, true);
}

}  // extern "C"
