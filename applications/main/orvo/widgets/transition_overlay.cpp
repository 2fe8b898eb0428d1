/*
 * Runs a full-screen transition overlay. show cancels any running transition, captures the display
 * into a snapshot image and makes the overlay visible with only the snapshot shown. start then
 * animates a cover over the snapshot. The cover is either a coloured rectangle fading in with a
 * blend mode, or a one-shot mask animation. At full cover the snapshot is hidden, and during the
 * playback half the cover fades or runs back to reveal what lies beneath. When the animation
 * completes, the overlay hides itself. set_preset must come before start, and start does nothing
 * unless the overlay has been shown.
 */
#include "transition_overlay.h"

#include "tovi/core/check.h"

namespace {

// The press effect moves its targets 3 px down and back.
constexpr int32_t kPressDepth = 3;
// The mask's run is only a clock: it reveals at 1 and ends back at 0.
constexpr int32_t kMaskCovered = 1;

TransitionOverlay* as_overlay(lv_obj_t* obj) {
    return reinterpret_cast<TransitionOverlay*>(obj);
}

// check_preset rejects out-of-range values before this is reached, so the crash only catches an
// unchecked mode.
lv_blend_mode_t to_lv_blend(TransitionOverlayBlendMode mode) {
    switch(mode) {
    case TransitionOverlayBlendModeNormal:
        return LV_BLEND_MODE_NORMAL;
    case TransitionOverlayBlendModeMultiply:
        return LV_BLEND_MODE_MULTIPLY;
    case TransitionOverlayBlendModeAdd:
        return LV_BLEND_MODE_ADDITIVE;
    }
    tovi_crash("Unknown blend mode");
}

void transition_overlay_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    TransitionOverlay* overlay = as_overlay(obj);
    // Starts hidden; transition_overlay_show makes it visible.
    lv_obj_add_flag(obj, LV_OBJ_FLAG_HIDDEN);
    // The children are created as snapshot, colour, then mask, so the cover and mask draw above
    // the snapshot.
    overlay->snap = snap_image_alloc(&overlay->base);
    overlay->color = lv_obj_create(obj);
    lv_obj_set_size(overlay->color, LV_PCT(100), LV_PCT(100));
    lv_obj_add_flag(overlay->color, LV_OBJ_FLAG_HIDDEN);
    overlay->mask = anim_image_alloc(&overlay->base);
    widget_set_visible(&overlay->mask->base, false);
    overlay->press_widget = nullptr;
    overlay->preset = {};
}

// Besides moving the object, this callback's address identifies press animations so reset can
// delete them.
void set_y(void* var, int32_t value) {
    lv_obj_set_y(static_cast<lv_obj_t*>(var), value);
}

// Color: the cover's opacity; Mask: 0 or 1. Fully covered, the old picture
// goes and the new scene shows through.
void cover(lv_anim_t* a, int32_t value) {
    TransitionOverlay* overlay = as_overlay(static_cast<lv_obj_t*>(a->var));
    if(overlay->preset.type == TransitionOverlayTypeColor)
        lv_obj_set_style_bg_opa(overlay->color, static_cast<lv_opa_t>(value), LV_PART_MAIN);
    // The snapshot is hidden only at the end value of the forward run. For a colour cover, opacity
    // reaches 255 after in_ms, the snapshot goes, and opacity then falls back to 0 over out_ms.
    if(value == a->end_value && !a->playback_now) widget_set_visible(&overlay->snap->base, false);
}

void on_end(lv_anim_t* a) {
    TransitionOverlay* overlay = as_overlay(static_cast<lv_obj_t*>(a->var));
    // The snapshot is made visible again for the next show, while the overlay itself is hidden.
    widget_set_visible(&overlay->snap->base, true);
    widget_set_visible(&overlay->base, false);
}

// Eases 3 px down over in_ms, then returns over the same time.
void press(lv_obj_t* obj, uint32_t in_ms) {
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, obj);
    lv_anim_set_exec_cb(&a, set_y);
    lv_anim_set_values(&a, 0, kPressDepth);
    lv_anim_set_duration(&a, in_ms);
    lv_anim_set_playback_duration(&a, in_ms);
    lv_anim_set_path_cb(&a, lv_anim_path_ease_in);
    lv_anim_start(&a);
}

// A null exec callback removes every animation on the overlay object. Deleted animations do not
// call on_end, so the positions are reset here by hand.
void reset(TransitionOverlay* overlay) {
    lv_anim_delete(&overlay->base.obj, nullptr);
    lv_anim_delete(&overlay->snap->base.obj, set_y);
    anim_image_rewind(overlay->mask);
    anim_image_stop(overlay->mask);
    lv_obj_set_pos(&overlay->snap->base.obj, 0, 0);
    if(overlay->press_widget) {
        lv_anim_delete(&overlay->press_widget->obj, set_y);
        lv_obj_set_pos(&overlay->press_widget->obj, 0, 0);
    }
}

// A mask preset also needs a blend mode other than normal and a file path.
void check_preset(const TransitionOverlayPreset& preset) {
    tovi_check(preset.type <= TransitionOverlayTypeMask);
    tovi_check(preset.blend_mode <= TransitionOverlayBlendModeAdd);
    tovi_check(preset.effect <= TransitionOverlayEffectPress);
    if(preset.type == TransitionOverlayTypeMask) {
        tovi_check(preset.blend_mode != TransitionOverlayBlendModeNormal);
        tovi_check(preset.mask.file_path);
    }
}

}  // namespace

extern "C" {

const lv_obj_class_t transition_overlay_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = transition_overlay_constructor,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-transition-overlay",
    .width_def = LV_PCT(100),
    .height_def = LV_PCT(100),
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(TransitionOverlay),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

TransitionOverlay* transition_overlay_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&transition_overlay_lvgl_class, parent);
    auto* overlay = as_overlay(obj);
    widget_set_scrollbar_mode(&overlay->base, WidgetScrollBarModeOff);
    return overlay;
}

void transition_overlay_free(TransitionOverlay* overlay) {
    tovi_check(overlay);
    lv_obj_delete(&overlay->base.obj);
}

void transition_overlay_set_preset(TransitionOverlay* overlay,
                                   const TransitionOverlayPreset* preset) {
    tovi_check(overlay);
    tovi_check(preset);
    check_preset(*preset);
    overlay->preset = *preset;
    // A colour preset sets the cover colour now; a mask preset loads its frames now, stopped, so
    // start only has to run them.
    if(preset->type == TransitionOverlayTypeColor) {
        const Color c = preset->mask.color;
        lv_obj_set_style_bg_color(overlay->color, lv_color_make(c.r, c.g, c.b), LV_PART_MAIN);
    } else {
        anim_image_set_source(overlay->mask, preset->mask.file_path);
        anim_image_set_loop(overlay->mask, false);
        anim_image_stop(overlay->mask);
    }
}

void transition_overlay_set_pressed_widget(TransitionOverlay* overlay, Widget* widget) {
    tovi_check(overlay);
    // Null is refused, so once set, a pressed widget stays set until it is replaced.
    tovi_check(widget);
    overlay->press_widget = widget;
}

void transition_overlay_show(TransitionOverlay* overlay) {
    tovi_check(overlay);
    // Resetting first stops a transition that is still running, so the new capture starts from
    // clean positions.
    reset(overlay);
    snap_image_capture_display(overlay->snap);
    widget_set_visible(&overlay->snap->base, true);
    lv_obj_add_flag(overlay->color, LV_OBJ_FLAG_HIDDEN);
    widget_set_visible(&overlay->mask->base, false);
    widget_set_visible(&overlay->base, true);
}

void transition_overlay_start(TransitionOverlay* overlay) {
    tovi_check(overlay);
    // Without a prior show there is no fresh snapshot to cover, so start returns without doing
    // anything.
    if(!widget_is_visible(&overlay->base)) return;
    const TransitionOverlayPreset& preset = overlay->preset;
    const lv_blend_mode_t blend = to_lv_blend(preset.blend_mode);

    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, &overlay->base.obj);
    lv_anim_set_custom_exec_cb(&a, cover);
    lv_anim_set_duration(&a, preset.timings.in_ms);
    lv_anim_set_playback_duration(&a, preset.timings.out_ms);
    lv_anim_set_completed_cb(&a, on_end);
    if(preset.type == TransitionOverlayTypeColor) {
        lv_obj_set_style_blend_mode(overlay->color, blend, LV_PART_MAIN);
        // Opacity is reset before unhiding, so the colour never appears at a stale opacity.
        lv_obj_set_style_bg_opa(overlay->color, LV_OPA_TRANSP, LV_PART_MAIN);
        lv_obj_remove_flag(overlay->color, LV_OBJ_FLAG_HIDDEN);
        lv_anim_set_values(&a, LV_OPA_TRANSP, LV_OPA_COVER);
        lv_anim_set_path_cb(&a, lv_anim_path_ease_in_out);
    } else {
        tovi_check(preset.blend_mode != TransitionOverlayBlendModeNormal);
        // The frames are drawn by the inner canvas: the blend mode goes there.
        lv_obj_set_style_blend_mode(overlay->mask->canvas, blend, LV_PART_MAIN);
        anim_image_start(overlay->mask);
        widget_set_visible(&overlay->mask->base, true);
        // For a mask the values only time the run: the snapshot goes at 1 after in_ms, and the
        // animation ends back at 0 after out_ms.
        lv_anim_set_values(&a, 0, kMaskCovered);
        lv_anim_set_path_cb(&a, lv_anim_path_linear);
    }
    // Clears any earlier cover animation on the overlay so that only one cover runs at a time.
    lv_anim_delete(&overlay->base.obj, nullptr);
    lv_anim_start(&a);

    if(preset.effect == TransitionOverlayEffectPress) {
        // The press runs over in_ms, so the snapshot reaches its full 3 px as the cover completes.
        press(&overlay->snap->base.obj, preset.timings.in_ms);
        if(overlay->press_widget) press(&overlay->press_widget->obj, preset.timings.in_ms);
    }
}

}  // extern "C"
