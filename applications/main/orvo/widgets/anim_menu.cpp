/*
 * Builds the two-item animated menu as an LVGL subclass of the animated image, steering which
 * frame range it plays. Frames are laid out per item as idle frames followed by transition frames.
 * item_start finds an item's first frame, play_idle loops an item's rest, and move plays one
 * item's transition before queuing the other's rest. The constructor zeroes the state and hooks
 * on_input into the input feed. anim_menu_set_source must run before input does anything useful,
 * since it sets the frame counts and starts playback.
 */
#include "anim_menu.h"

#include "tovi/core/check.h"

namespace {

AnimMenu* as_menu(lv_obj_t* obj) {
    return reinterpret_cast<AnimMenu*>(obj);
}

// Example: with 10 idle and 5 transition frames, item 1 starts at frame 15.
uint32_t item_start(const AnimMenu* menu, uint32_t item) {
    return item * (menu->idle_frames + menu->transition_frames);
}

void play_idle(AnimMenu* menu, uint32_t item, bool wait_end) {
    const uint32_t begin = item_start(menu, item);
    // The rest range loops; with wait_end it follows the running range once that range ends, as
    // move needs, while the first play of item 0 starts at once.
    anim_image_set_range(&menu->base, begin, begin + menu->idle_frames - 1, true, wait_end);
}

// Leaves `from` for the other item: its transition now, the other's rest
// after it.
void move(AnimMenu* menu, uint32_t from) {
    // Example: idle 10, transition 5, from 1: frames 25 to 29 play once, then current_idx becomes
    // 0 and frames 0 to 9 loop.
    const uint32_t begin = item_start(menu, from) + menu->idle_frames;
    anim_image_set_range(&menu->base, begin, begin + menu->transition_frames - 1, false, false);
    // 1 - from flips between the only two items.
    menu->current_idx = 1 - from;
    play_idle(menu, menu->current_idx, true);
}

bool on_input(Widget* widget, const InputEvent* event) {
    AnimMenu* menu = as_menu(&widget->obj);
    // Only short presses act; other types go back unhandled.
    if(event->type != InputTypeShort) return false;
    switch(event->key) {
    case InputKeyUp:
        // Up only moves from item 0 and Down only from item 1; the other press is still reported
        // as handled and does nothing.
        if(menu->current_idx == 0) move(menu, 0);
        return true;
    case InputKeyDown:
        if(menu->current_idx == 1) move(menu, 1);
        return true;
    case InputKeyOk:
    case InputKeyStart:
        // With no callback set, choosing is consumed silently.
        if(menu->callback) menu->callback(menu->current_idx, menu->context);
        return true;
    default:
        return false;
    }
}

// Leaves the menu inert until a source is set: zero frame counts, item 0 and no callback.
void anim_menu_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    AnimMenu* menu = as_menu(obj);
    menu->callback = nullptr;
    menu->context = nullptr;
    menu->idle_frames = 0;
    menu->transition_frames = 0;
    menu->current_idx = 0;
    // The input feed sits on the widget base inside the animated image.
    widget_set_input_feed_callback(&menu->base.base, on_input);
}

}  // namespace

extern "C" {

const lv_obj_class_t anim_menu_lvgl_class = {
    .base_class = &anim_image_lvgl_class,
    .constructor_cb = anim_menu_constructor,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-anim-menu",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(AnimMenu),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

AnimMenu* anim_menu_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&anim_menu_lvgl_class, parent);
    return as_menu(obj);
}

void anim_menu_free(AnimMenu* menu) {
    tovi_check(menu);
    lv_obj_delete(&menu->base.base.obj);
}

bool anim_menu_set_source(AnimMenu* menu,
                          const char* path,
                          uint32_t idle_frames,
                          uint32_t transition_frames) {
    tovi_check(menu);
    tovi_check(path);
    // Zero counts are refused, because an idle or transition range ends at its begin plus count
    // minus 1.
    tovi_check(idle_frames > 0);
    tovi_check(transition_frames > 0);
    menu->idle_frames = idle_frames;
    menu->transition_frames = transition_frames;
    // A new file always starts from item 0.
    menu->current_idx = 0;
    // On failure the counts are already stored but nothing plays.
    if(!anim_image_set_source(&menu->base, path)) return false;
    // Without wait_end, item 0's rest replaces any range set before.
    play_idle(menu, 0, false);
    anim_image_start(&menu->base);
    return true;
}

void anim_menu_set_callback(AnimMenu* menu, AnimMenuCallback callback, void* context) {
    tovi_check(menu);
    menu->callback = callback;
    menu->context = context;
}

}  // extern "C"
