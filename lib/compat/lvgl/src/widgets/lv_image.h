#pragma once

#include "../lv_draw.h"
#include "../lv_obj.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LV_SCALE_NONE 256

typedef enum {
    LV_IMAGE_SRC_VARIABLE,
    LV_IMAGE_SRC_FILE,
    LV_IMAGE_SRC_SYMBOL,
    LV_IMAGE_SRC_UNKNOWN,
} lv_image_src_t;

typedef enum {
    LV_IMAGE_ALIGN_DEFAULT = 0,  // centred
    LV_IMAGE_ALIGN_TOP_LEFT,
    LV_IMAGE_ALIGN_TOP_MID,
    LV_IMAGE_ALIGN_TOP_RIGHT,
    LV_IMAGE_ALIGN_BOTTOM_LEFT,
    LV_IMAGE_ALIGN_BOTTOM_MID,
    LV_IMAGE_ALIGN_BOTTOM_RIGHT,
    LV_IMAGE_ALIGN_LEFT_MID,
    LV_IMAGE_ALIGN_RIGHT_MID,
    LV_IMAGE_ALIGN_CENTER,
} lv_image_align_t;

extern const lv_obj_class_t lv_image_class;

lv_obj_t* lv_image_create(lv_obj_t* parent);
// A path (".bin" or ".png" through lv_fs) or an lv_image_dsc_t*; NULL clears
// it. A source that cannot be read leaves the image without a source.
void lv_image_set_src(lv_obj_t* obj, const void* src);
const void* lv_image_get_src(lv_obj_t* obj);
lv_image_src_t lv_image_src_get_type(const void* src);
void lv_image_set_scale(lv_obj_t* obj, uint32_t zoom);
void lv_image_set_scale_x(lv_obj_t* obj, uint32_t zoom);
void lv_image_set_scale_y(lv_obj_t* obj, uint32_t zoom);
void lv_image_set_pivot(lv_obj_t* obj, int32_t x, int32_t y);
void lv_image_set_antialias(lv_obj_t* obj, bool antialias);
// Where the picture sits in a larger object (no stretching or tiling).
void lv_image_set_inner_align(lv_obj_t* obj, lv_image_align_t align);
int32_t lv_image_get_src_width(lv_obj_t* obj);
int32_t lv_image_get_src_height(lv_obj_t* obj);

// Decoders: ".bin" (LVGL's image file) and PNG.
lv_result_t lv_image_decoder_get_info(const void* src, lv_image_header_t* header);

#ifdef __cplusplus
}
#endif
