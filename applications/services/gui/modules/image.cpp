/*
 * Wraps an LVGL image in a widget. image_set_source tries the given path and, when LVGL keeps no
 * source, falls back to the load-error placeholder, reporting which of the two happened.
 */
#include "image.h"

#include "load_error_image.h"
#include "tovi/core/check.h"

namespace {

void image_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    reinterpret_cast<Image*>(obj)->image = lv_image_create(obj);
}

}  // namespace

extern "C" {

const lv_obj_class_t image_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = image_constructor,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-image",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(Image),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

Image* image_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&image_lvgl_class, parent);
    return reinterpret_cast<Image*>(obj);
}

void image_free(Image* image) {
    tovi_check(image);
    widget_free(&image->base);
}

Widget* image_get_base(Image* image) {
    tovi_check(image);
    return &image->base;
}

bool image_set_source(Image* image, const char* path) {
    tovi_check(image);
    tovi_check(path);
    // Clearing the source first means the check below sees only this call's result, never a source
    // left over from an earlier call.
    lv_image_set_src(image->image, nullptr);
    lv_image_set_src(image->image, path);
    // LVGL drops a source it cannot read or decode.
    if(lv_image_get_src(image->image) != nullptr) return true;
    // The placeholder is a built-in image descriptor, so showing it needs no file.
    lv_image_set_src(image->image, &I_load_error_9x9);
    return false;
}

}  // extern "C"
