#pragma once

// Displays: a resolution, a colour format, a frame buffer rendered in direct
// mode (only the invalid areas are redrawn, in place), a flush callback, and
// the screen with its top, system and bottom layers.

#include "lv_draw.h"
#include "lv_obj.h"
#include "lv_timer.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    LV_DISPLAY_RENDER_MODE_PARTIAL,
    LV_DISPLAY_RENDER_MODE_DIRECT,
    LV_DISPLAY_RENDER_MODE_FULL,
} lv_display_render_mode_t;

// `px_map` is the frame buffer; call lv_display_flush_ready when it has been
// taken.
typedef void (*lv_display_flush_cb_t)(lv_display_t* disp, const lv_area_t* area, uint8_t* px_map);

// The first display created becomes the default one.
lv_display_t* lv_display_create(int32_t hor_res, int32_t ver_res);
void lv_display_delete(lv_display_t* disp);
void lv_display_set_default(lv_display_t* disp);
lv_display_t* lv_display_get_default(void);
int32_t lv_display_get_horizontal_resolution(const lv_display_t* disp);
int32_t lv_display_get_vertical_resolution(const lv_display_t* disp);
void lv_display_set_flush_cb(lv_display_t* disp, lv_display_flush_cb_t flush_cb);
// Only direct mode with one buffer of the whole frame is supported.
void lv_display_set_buffers(lv_display_t* disp,
                            void* buf1,
                            void* buf2,
                            uint32_t buf_size,
                            lv_display_render_mode_t render_mode);
void lv_display_set_color_format(lv_display_t* disp, lv_color_format_t color_format);
lv_color_format_t lv_display_get_color_format(lv_display_t* disp);
void lv_display_flush_ready(lv_display_t* disp);
bool lv_display_flush_is_last(lv_display_t* disp);
lv_draw_buf_t* lv_display_get_buf_active(lv_display_t* disp);

lv_obj_t* lv_display_get_screen_active(lv_display_t* disp);
lv_obj_t* lv_display_get_layer_top(lv_display_t* disp);
lv_obj_t* lv_display_get_layer_sys(lv_display_t* disp);
lv_obj_t* lv_display_get_layer_bottom(lv_display_t* disp);
void lv_screen_load(lv_obj_t* scr);
lv_obj_t* lv_screen_active(void);
lv_obj_t* lv_layer_top(void);
lv_obj_t* lv_layer_sys(void);
lv_obj_t* lv_layer_bottom(void);

void lv_display_set_theme(lv_display_t* disp, lv_theme_t* th);
lv_theme_t* lv_display_get_theme(lv_display_t* disp);

// Display events: LV_EVENT_REFR_START and LV_EVENT_REFR_READY around every
// refresh, the target being the display.
void lv_display_add_event_cb(lv_display_t* disp,
                             lv_event_cb_t event_cb,
                             lv_event_code_t filter,
                             void* user_data);
uint32_t lv_display_remove_event_cb_with_user_data(lv_display_t* disp,
                                                   lv_event_cb_t event_cb,
                                                   void* user_data);
lv_result_t lv_display_send_event(lv_display_t* disp, lv_event_code_t code, void* param);

void lv_display_set_user_data(lv_display_t* disp, void* user_data);
void* lv_display_get_user_data(lv_display_t* disp);
void lv_display_set_driver_data(lv_display_t* disp, void* driver_data);
void* lv_display_get_driver_data(lv_display_t* disp);
lv_timer_t* lv_display_get_refr_timer(lv_display_t* disp);

// Marks an area of the display for redrawing (NULL: all of it).
void lv_inv_area(lv_display_t* disp, const lv_area_t* area_p);
// Refreshes the display now (NULL: every display).
void lv_refr_now(lv_display_t* disp);
lv_display_t* lv_refr_get_disp_refreshing(void);
void lv_refr_set_disp_refreshing(lv_display_t* disp);

#ifdef __cplusplus
}
#endif
