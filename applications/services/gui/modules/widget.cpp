/*
 * The widget base: one LVGL class whose instances carry an input hook, allocation and deletion
 * wrappers, setters that check the widget and forward to LVGL, and the input dispatch. Every
 * allocation goes through widget_create_obj, which creates and initialises an object of a given
 * class. widget_set_scrollbar_mode installs or removes scroll_on_input as the hook. widget_input
 * walks the visible tree depth first, offering each event to a widget's hook before its widget
 * children.
 */
#include "widget.h"

#include "tovi/core/check.h"

namespace {

constexpr int32_t kScrollStep = 10;

void widget_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    // Base constructors run before a derived class's, so a derived widget can still set its own
    // hook after this reset.
    reinterpret_cast<Widget*>(obj)->input_feed_callback = nullptr;
}

// Scrolls with the encoder; never consumes, so the event goes on to the
// children and the layer's callbacks.
bool scroll_on_input(Widget* widget, const InputEvent* event) {
    // Only short presses scroll; long presses and repeats pass straight through.
    if(event->type != InputTypeShort) return false;
    int32_t step = 0;
    if(event->key == InputKeyUp) step = -kScrollStep;
    if(event->key == InputKeyDown) step = kScrollStep;
    // The same step is applied on both axes, and the bounded call keeps the scroll inside the
    // content: Down asks for 10 pixels, and less is scrolled near the end.
    if(step != 0) lv_obj_scroll_by_bounded(&widget->obj, step, step, LV_ANIM_OFF);
    // Always false, so scrolling never hides a key from the children or the later callbacks.
    return false;
}

}  // namespace

extern "C" {

const lv_obj_class_t widget_lvgl_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = widget_constructor,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget",
    .width_def = LV_PCT(100),
    .height_def = LV_PCT(100),
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(Widget),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

lv_obj_t* widget_create_obj(const lv_obj_class_t* class_p, Widget* parent) {
    tovi_check(class_p);
    tovi_check(parent);
    lv_obj_t* obj = lv_obj_class_create_obj(class_p, &parent->obj);
    // Runs the constructors, base first, and applies the theme; a created but uninitialised object
    // would have no hook reset and no default size.
    lv_obj_class_init_obj(obj);
    return obj;
}

Widget* widget_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&widget_lvgl_class, parent);
    auto* widget = reinterpret_cast<Widget*>(obj);
    // Off also guarantees that no scrolling hook is attached.
    widget_set_scrollbar_mode(widget, WidgetScrollBarModeOff);
    return widget;
}

void widget_free(Widget* widget) {
    tovi_check(widget);
    lv_obj_delete(&widget->obj);
}

bool widget_is_widget(const lv_obj_t* obj) {
    // Null gives false without calling LVGL.
    return obj && lv_obj_has_class(obj, &widget_lvgl_class);
}

void widget_set_visible(Widget* widget, bool visible) {
    tovi_check(widget);
    if(visible)
        lv_obj_remove_flag(&widget->obj, LV_OBJ_FLAG_HIDDEN);
    else
        lv_obj_add_flag(&widget->obj, LV_OBJ_FLAG_HIDDEN);
}

bool widget_is_visible(Widget* widget) {
    tovi_check(widget);
    return !lv_obj_has_flag(&widget->obj, LV_OBJ_FLAG_HIDDEN);
}

void widget_set_ignore_layout(Widget* widget, bool ignore) {
    tovi_check(widget);
    if(ignore)
        lv_obj_add_flag(&widget->obj, LV_OBJ_FLAG_IGNORE_LAYOUT);
    else
        lv_obj_remove_flag(&widget->obj, LV_OBJ_FLAG_IGNORE_LAYOUT);
}

void widget_set_width(Widget* widget, int32_t width) {
    tovi_check(widget);
    lv_obj_set_width(&widget->obj, width);
}

void widget_set_height(Widget* widget, int32_t height) {
    tovi_check(widget);
    lv_obj_set_height(&widget->obj, height);
}

int32_t widget_get_width(Widget* widget) {
    tovi_check(widget);
    return lv_obj_get_width(&widget->obj);
}

int32_t widget_get_height(Widget* widget) {
    tovi_check(widget);
    return lv_obj_get_height(&widget->obj);
}

void widget_set_pos(Widget* widget, int32_t x, int32_t y) {
    tovi_check(widget);
    lv_obj_set_pos(&widget->obj, x, y);
}

void widget_set_pos_y(Widget* widget, int32_t y) {
    tovi_check(widget);
    lv_obj_set_y(&widget->obj, y);
}

void widget_set_align(Widget* widget, Align align) {
    tovi_check(widget);
    tovi_check(align <= AlignCenter);
    // The cast keeps the meaning only because Align uses LVGL's numbering.
    lv_obj_set_align(&widget->obj, static_cast<lv_align_t>(align));
}

void widget_set_background_color(Widget* widget, Color color, float opacity) {
    tovi_check(widget);
    lv_obj_set_style_bg_color(&widget->obj, lv_color_make(color.r, color.g, color.b),
                              LV_PART_MAIN | LV_STATE_DEFAULT);
    // Opacity 0 to 1 maps to 0 to 255 by truncation: 0.5 gives 127.5, stored as 127.
    lv_obj_set_style_bg_opa(&widget->obj, static_cast<lv_opa_t>(opacity * 255.0f),
                            LV_PART_MAIN | LV_STATE_DEFAULT);
}

void widget_set_padding(Widget* widget, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    tovi_check(widget);
    lv_obj_set_style_pad_left(&widget->obj, left, LV_PART_MAIN);
    lv_obj_set_style_pad_right(&widget->obj, right, LV_PART_MAIN);
    lv_obj_set_style_pad_top(&widget->obj, top, LV_PART_MAIN);
    lv_obj_set_style_pad_bottom(&widget->obj, bottom, LV_PART_MAIN);
}

void widget_set_scrollbar_mode(Widget* widget, WidgetScrollBarMode mode) {
    tovi_check(widget);
    tovi_check(mode < WidgetScrollBarModeCount);
    lv_obj_set_scrollbar_mode(&widget->obj, static_cast<lv_scrollbar_mode_t>(mode));
    // Any mode but Off replaces whatever hook was set, including a widget's own.
    if(mode != WidgetScrollBarModeOff)
        widget->input_feed_callback = scroll_on_input;
    else if(widget->input_feed_callback == scroll_on_input)
        // Only the scrolling hook goes: a widget's own hook stays.
        widget->input_feed_callback = nullptr;
}

void widget_set_input_feed_callback(Widget* widget, WidgetInputFeedCallback callback) {
    tovi_check(widget);
    widget->input_feed_callback = callback;
}

bool widget_input(Widget* widget, const InputEvent* event) {
    tovi_check(widget);
    tovi_check(event);
    // A hidden widget returns before its hook runs, so none of its subtree sees the event.
    if(!widget_is_visible(widget)) return false;
    // A consuming hook stops the walk here: the children are not offered the event.
    if(widget->input_feed_callback && widget->input_feed_callback(widget, event)) return true;
    bool consumed = false;
    const uint32_t count = lv_obj_get_child_count(&widget->obj);
    // Every widget child is offered the event even after one consumes it; the result is true if
    // any did.
    for(uint32_t i = 0; i < count; i++) {
        lv_obj_t* child = lv_obj_get_child(&widget->obj, static_cast<int32_t>(i));
        // Children that are plain LVGL objects are skipped together with their subtrees, so
        // widgets below them never receive input.
        if(widget_is_widget(child))
            consumed |= widget_input(reinterpret_cast<Widget*>(child), event);
    }
    return consumed;
}

}  // extern "C"
