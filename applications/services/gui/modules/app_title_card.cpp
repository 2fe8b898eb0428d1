/*
 * Builds a title-card widget. The constructor lays the object out as a centred flex row and fills
 * it with an image and then a white label, in that order, so the image sits left of the text. The
 * two setters only forward to those children, and app_title_card_free deletes the widget together
 * with both children.
 */
#include "app_title_card.h"

#include "list_common.h"
#include "tovi/core/check.h"

namespace {

void card_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    auto* card = reinterpret_cast<AppTitleCard*>(obj);
    // A flex row with all three alignments centred keeps the image and label together in the
    // middle of the card, which fills its parent by the class defaults.
    lv_obj_set_layout(obj, LV_LAYOUT_FLEX);
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_align(obj, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    card->image = lv_image_create(obj);
    // The label gets a class of its own so that it is content-sized. Creating it and initialising
    // it are two separate LVGL steps, and its constructor and theme run only in the second step.
    card->label = lv_obj_class_create_obj(&app_title_card_label_lvgl_class, obj);
    lv_obj_class_init_obj(card->label);
    lv_obj_set_style_text_color(card->label, lv_color_white(), LV_PART_MAIN);
}

}  // namespace

extern "C" {

const lv_obj_class_t app_title_card_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = card_constructor,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-app-title-card",
    .width_def = LV_PCT(100),
    .height_def = LV_PCT(100),
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(AppTitleCard),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

const lv_obj_class_t app_title_card_label_lvgl_class = {
    .base_class = &lv_label_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "app-title-card-label",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(lv_label_t),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

AppTitleCard* app_title_card_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&app_title_card_lvgl_class, parent);
    return reinterpret_cast<AppTitleCard*>(obj);
}

void app_title_card_free(AppTitleCard* card) {
    tovi_check(card);
    lv_obj_delete(&card->base.obj);
}

void app_title_card_set_image(AppTitleCard* card, const char* file_path) {
    tovi_check(card);
    tovi_check(file_path);
    gui_list::image_set_path(card->image, file_path);
}

void app_title_card_set_text(AppTitleCard* card, const char* text) {
    tovi_check(card);
    tovi_check(text);
    lv_label_set_text(card->label, text);
}

}  // extern "C"
