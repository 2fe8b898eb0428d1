#pragma once

// The records that widget classes build on: a widget's record starts with
// lv_obj_t (or a widget record that does), so inheritance is a cast.

#include "lvgl.h"

#ifdef __cplusplus
extern "C" {
#endif

struct lv_obj_spec_attr_t;

struct lv_obj_t {
    const lv_obj_class_t* class_p;
    lv_obj_t* parent;
    struct lv_obj_spec_attr_t* spec_attr;  // children, styles, events, scrolling; owned
    void* user_data;
    lv_area_t coords;  // on the display, scrolling and translation included
    lv_obj_flag_t flags;
    lv_state_t state;
    uint16_t layout_inv : 1;
    uint16_t w_layout : 1;  // width set by the parent's layout
    uint16_t h_layout : 1;
    uint16_t is_deleting : 1;
};

typedef struct {
    lv_obj_t obj;
    char* text;
    lv_point_t size_cache;
    lv_point_t offset;    // how far the scroll modes' animation moved the text
    uint32_t text_print;  // fingerprint of the text the scroll last started from
    uint8_t long_mode : 3;
    uint8_t static_txt : 1;
    uint8_t expand : 1;  // lines never wrap (the clip and scroll modes)
    uint8_t recolor : 1;
} lv_label_t;

typedef struct {
    lv_obj_t obj;
    const void* src;  // a copy of the path, or the descriptor
    void* decoded;    // decoded pixels of a file source (internal)
    lv_image_header_t header;
    lv_point_t pivot;
    uint32_t scale_x;
    uint32_t scale_y;
    uint8_t src_type : 2;
    uint8_t antialias : 1;
    uint8_t align : 4;
    uint8_t pivot_set : 1;
} lv_image_t;

typedef struct {
    lv_obj_t obj;
    int32_t cur_value;
    int32_t min_value;
    int32_t max_value;
} lv_bar_t;

typedef struct {
    lv_image_t img;
    lv_draw_buf_t* draw_buf;
    lv_draw_buf_t static_buf;
} lv_canvas_t;

#ifdef __cplusplus
}
#endif
