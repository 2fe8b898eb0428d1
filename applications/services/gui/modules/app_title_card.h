#pragma once

// An application's title card: its image and name, centred in a row.

#include "widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AppTitleCard {
    Widget base;
    lv_obj_t* image;
    lv_obj_t* label;
} AppTitleCard;

extern const lv_obj_class_t app_title_card_lvgl_class;        // "widget-app-title-card"
extern const lv_obj_class_t app_title_card_label_lvgl_class;  // "app-title-card-label"

AppTitleCard* app_title_card_alloc(Widget* parent);
void app_title_card_free(AppTitleCard* card);
// A missing file shows the load-error placeholder.
void app_title_card_set_image(AppTitleCard* card, const char* file_path);
void app_title_card_set_text(AppTitleCard* card, const char* text);

#ifdef __cplusplus
}
#endif
