/*
 * Implements a text label widget. Its record owns a ToviString holding the text and an inner LVGL
 * label that displays that string's buffer without copying it. The setters write the string and
 * then re-point the label at it. A size-changed handler keeps the inner label's size following the
 * widget's, and the string is freed only in the destructor, after LVGL has deleted the inner
 * label.
 */
#include "label.h"

#include <cstdarg>

#include "tovi/core/check.h"

namespace {

Label* as_label(lv_obj_t* obj) {
    return reinterpret_cast<Label*>(obj);
}

void label_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    Label* label = as_label(obj);
    label->text = tovi_string_alloc();
    label->label = lv_label_create(obj);
}

void label_destructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    // LVGL has deleted the inner label (children go first), so nothing
    // points at the text any more.
    Label* label = as_label(obj);
    label->label = nullptr;
    tovi_string_free(label->text);
    label->text = nullptr;
}

// The inner label follows the widget: content-sized along an axis where the
// widget is, filling the widget otherwise.
void follow_size(Label* label) {
    lv_obj_t* obj = &label->base.obj;
    // For example, a widget set to 120 px wide with a content height makes the inner label 100%
    // wide and content-tall, so its text wraps at 120 px.
    const bool content_w = lv_obj_get_style_width(obj, LV_PART_MAIN) == LV_SIZE_CONTENT;
    const bool content_h = lv_obj_get_style_height(obj, LV_PART_MAIN) == LV_SIZE_CONTENT;
    lv_obj_set_width(label->label, content_w ? LV_SIZE_CONTENT : LV_PCT(100));
    lv_obj_set_height(label->label, content_h ? LV_SIZE_CONTENT : LV_PCT(100));
}

void label_event(const lv_obj_class_t* class_p, lv_event_t* e) {
    (void)class_p;
    if(lv_obj_event_base(&label_lvgl_class, e) != LV_RESULT_OK) return;
    lv_obj_t* obj = lv_event_get_current_target_obj(e);
    // Only a resize of the widget itself counts. The null test skips the resize once the
    // destructor has cleared the inner label.
    if(lv_event_get_code(e) == LV_EVENT_SIZE_CHANGED && lv_event_get_target_obj(e) == obj) {
        Label* label = as_label(obj);
        if(label->label) follow_size(label);
    }
}

void show(Label* label) {
    // Static text keeps a pointer into the string's buffer. This therefore runs after every change
    // of the text, so the label refreshes and picks up the buffer as it now stands.
    lv_label_set_text_static(label->label, tovi_string_get_cstr(label->text));
}

}  // namespace

extern "C" {

const lv_obj_class_t label_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = label_constructor,
    .destructor_cb = label_destructor,
    .event_cb = label_event,
    .user_data = nullptr,
    .name = "widget-label",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(Label),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_TRUE,
};

Label* label_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&label_lvgl_class, parent);
    return as_label(obj);
}

void label_free(Label* label) {
    tovi_check(label);
    lv_obj_delete(&label->base.obj);
}

Widget* label_get_base(Label* label) {
    tovi_check(label);
    return &label->base;
}

void label_set_text(Label* label, const char* text) {
    tovi_check(label);
    tovi_check(text);
    tovi_string_set_str(label->text, text);
    show(label);
}

void label_set_text_fmt(Label* label, const char* format, ...) {
    tovi_check(label);
    tovi_check(format);
    va_list args;
    va_start(args, format);
    tovi_string_vprintf(label->text, format, args);
    va_end(args);
    show(label);
}

void label_set_line_spacing(Label* label, int32_t spacing) {
    tovi_check(label);
    // The style is set on the widget rather than on the inner label. Text styles are inherited, so
    // the inner label takes them up.
    lv_obj_set_style_text_line_space(&label->base.obj, spacing, LV_PART_MAIN);
}

void label_set_text_align(Label* label, TextAlign align) {
    tovi_check(label);
    tovi_check(align <= TextAlignRight);
    lv_obj_set_style_text_align(&label->base.obj, static_cast<lv_text_align_t>(align),
                                LV_PART_MAIN);
}

}  // extern "C"
