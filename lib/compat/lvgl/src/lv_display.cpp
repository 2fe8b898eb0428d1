/*
 * Keeps each display's resolution, frame buffer, layers, theme, event callbacks and dirty areas,
 * and drives its redraws through a refresh timer per display. A display is created with four
 * parentless layer objects and a timer that calls lv::render_display. lv_inv_area records dirty
 * rectangles and resumes that timer through lv::wake_display. The frame buffer is bound only once
 * a buffer, direct render mode and a colour format with room enough are all known. Getters that
 * take a display treat null as the default display, which is global state shared with
 * lv_display_set_default and lv_display_delete.
 */
#include <algorithm>

#include "lv_internal.h"

namespace {

// Each display's refresh timer carries the display as user_data, so this one callback serves every
// display.
void refr_timer_cb(lv_timer_t* t) {
    lv::render_display(static_cast<lv_display_t*>(t->user_data));
}

// A layer is a parentless object; transparent layers lose all their styles and are made not
// clickable.
lv_obj_t* make_layer(bool transparent) {
    lv_obj_t* obj = lv_obj_create(nullptr);
    if(transparent) {
        lv_obj_remove_style_all(obj);
        lv_obj_remove_flag(obj, LV_OBJ_FLAG_CLICKABLE);
    }
    return obj;
}

}  // namespace

lv_display_t* lv_display_create(int32_t hor_res, int32_t ver_res) {
    auto* disp = new lv_display_t;
    disp->hor_res = hor_res;
    disp->ver_res = ver_res;
    auto& g = lv::g();
    g.displays.push_back(disp);
    // The new display is made default while its layers are created, and then the old default is
    // restored; with no previous default the new display keeps the role.
    lv_display_t* prev_default = g.default_disp;
    g.default_disp = disp;
    disp->bottom_layer = make_layer(true);
    disp->act_scr = make_layer(false);
    disp->top_layer = make_layer(true);
    disp->sys_layer = make_layer(true);
    g.default_disp = prev_default ? prev_default : disp;
    // The timer calls refr_timer_cb every LV_DEF_REFR_PERIOD with this display as its data.
    disp->refr_timer = lv_timer_create(refr_timer_cb, LV_DEF_REFR_PERIOD, disp);
    // Marks the whole screen dirty so the first refresh draws everything; this also resumes the
    // timer.
    lv_inv_area(disp, nullptr);
    return disp;
}

void lv_display_delete(lv_display_t* disp) {
    auto& g = lv::g();
    lv_timer_delete(disp->refr_timer);
    disp->refr_timer = nullptr;  // deleting the screens invalidates, which would wake it
    // The loop relies on lv_obj_delete taking each screen out of disp->screens; screens are
    // deleted from the back.
    while(!disp->screens.empty())
        lv_obj_delete(disp->screens.back());
    g.displays.erase(std::remove(g.displays.begin(), g.displays.end(), disp), g.displays.end());
    // When the deleted display was the default, the first remaining display takes over, or the
    // default becomes null.
    if(g.default_disp == disp) g.default_disp = g.displays.empty() ? nullptr : g.displays.front();
    delete disp;
}

void lv_display_set_default(lv_display_t* disp) {
    lv::g().default_disp = disp;
}

lv_display_t* lv_display_get_default(void) {
    return lv::g().default_disp;
}

int32_t lv_display_get_horizontal_resolution(const lv_display_t* disp) {
    // Null means the default display; with no display at all the resolution reads 0.
    if(disp == nullptr) disp = lv_display_get_default();
    return disp ? disp->hor_res : 0;
}

int32_t lv_display_get_vertical_resolution(const lv_display_t* disp) {
    if(disp == nullptr) disp = lv_display_get_default();
    return disp ? disp->ver_res : 0;
}

void lv_display_set_flush_cb(lv_display_t* disp, lv_display_flush_cb_t flush_cb) {
    disp->flush_cb = flush_cb;
}

// Binds the given buffer to the display's size and format; the buffer and
// the format may be set in either order.
static void bind_buffer(lv_display_t* disp) {
    auto w = static_cast<uint32_t>(disp->hor_res);
    auto h = static_cast<uint32_t>(disp->ver_res);
    uint32_t stride = lv_draw_buf_width_to_stride(w, disp->color_format);
    // Binding needs a buffer, direct mode, room for stride × height and a nonzero stride. Example:
    // 320 × 240 at 24 bpp gives a stride of (320·24+7)>>3 = 960 and needs at least 230400 bytes.
    disp->has_buf = disp->buf_data != nullptr &&
                    disp->render_mode == LV_DISPLAY_RENDER_MODE_DIRECT &&
                    disp->buf_size >= stride * h && stride > 0;
    // Until then has_buf stays false and lv_display_get_buf_active returns null.
    if(!disp->has_buf) return;
    lv_draw_buf_init(&disp->buf, w, h, disp->color_format, stride, disp->buf_data, disp->buf_size);
    // A newly bound buffer holds no frame yet, so the whole display is redrawn.
    lv_inv_area(disp, nullptr);
}

void lv_display_set_buffers(lv_display_t* disp,
                            void* buf1,
                            void* buf2,
                            uint32_t buf_size,
                            lv_display_render_mode_t render_mode) {
    (void)buf2;
    // buf2 is ignored; the values are stored even for an unsupported mode, and bind_buffer then
    // leaves the buffer unbound.
    disp->render_mode = render_mode;
    disp->buf_data = buf1;
    disp->buf_size = buf_size;
    if(render_mode != LV_DISPLAY_RENDER_MODE_DIRECT) {
        LV_LOG_ERROR("only direct render mode is supported");
    }
    bind_buffer(disp);
}

void lv_display_set_color_format(lv_display_t* disp, lv_color_format_t color_format) {
    disp->color_format = color_format;
    bind_buffer(disp);
}

lv_color_format_t lv_display_get_color_format(lv_display_t* disp) {
    return disp->color_format;
}

void lv_display_flush_ready(lv_display_t* disp) {
    // The flush callback calls this once it has taken the buffer.
    disp->flushing = false;
}

bool lv_display_flush_is_last(lv_display_t* disp) {
    return disp->flushing_last;
}

lv_draw_buf_t* lv_display_get_buf_active(lv_display_t* disp) {
    return disp->has_buf ? &disp->buf : nullptr;
}

lv_obj_t* lv_display_get_screen_active(lv_display_t* disp) {
    if(disp == nullptr) disp = lv_display_get_default();
    return disp ? disp->act_scr : nullptr;
}

lv_obj_t* lv_display_get_layer_top(lv_display_t* disp) {
    if(disp == nullptr) disp = lv_display_get_default();
    return disp ? disp->top_layer : nullptr;
}

lv_obj_t* lv_display_get_layer_sys(lv_display_t* disp) {
    if(disp == nullptr) disp = lv_display_get_default();
    return disp ? disp->sys_layer : nullptr;
}

lv_obj_t* lv_display_get_layer_bottom(lv_display_t* disp) {
    if(disp == nullptr) disp = lv_display_get_default();
    return disp ? disp->bottom_layer : nullptr;
}

void lv_screen_load(lv_obj_t* scr) {
    // The display comes from the screen's spec_attr, which must exist; a screen with no display is
    // ignored, otherwise it becomes active and the whole display is redrawn.
    lv_display_t* disp = scr->spec_attr->disp;
    if(disp == nullptr) return;
    disp->act_scr = scr;
    lv_inv_area(disp, nullptr);
}

lv_obj_t* lv_screen_active(void) {
    return lv_display_get_screen_active(nullptr);
}

lv_obj_t* lv_layer_top(void) {
    return lv_display_get_layer_top(nullptr);
}

lv_obj_t* lv_layer_sys(void) {
    return lv_display_get_layer_sys(nullptr);
}

lv_obj_t* lv_layer_bottom(void) {
    return lv_display_get_layer_bottom(nullptr);
}

void lv_display_set_theme(lv_display_t* disp, lv_theme_t* th) {
    disp->theme = th;
    // Like LVGL: a screen that is still empty takes the new theme.
    if(disp->act_scr && lv::children(disp->act_scr).empty()) lv_theme_apply(disp->act_scr);
}

lv_theme_t* lv_display_get_theme(lv_display_t* disp) {
    if(disp == nullptr) disp = lv_display_get_default();
    return disp ? disp->theme : nullptr;
}

void lv_display_add_event_cb(lv_display_t* disp,
                             lv_event_cb_t event_cb,
                             lv_event_code_t filter,
                             void* user_data) {
    disp->events.push_back(
        std::make_unique<lv_event_dsc_t>(lv_event_dsc_t{event_cb, filter, user_data}));
}

uint32_t lv_display_remove_event_cb_with_user_data(lv_display_t* disp,
                                                   lv_event_cb_t event_cb,
                                                   void* user_data) {
    uint32_t removed = 0;
    // Matches are only disabled by nulling cb, so a send that is walking this vector keeps a
    // stable vector; lv_display_send_event erases them later.
    for(auto& d : disp->events) {
        if(d->cb == event_cb && d->user_data == user_data) {
            d->cb = nullptr;
            removed++;
        }
    }
    return removed;
}

lv_result_t lv_display_send_event(lv_display_t* disp, lv_event_code_t code, void* param) {
    // The event is pushed on the global chain of events in progress (event_head) and popped after
    // the callbacks run; target and current target are both the display.
    lv_event_t e{disp, disp, code, nullptr, param, lv::g().event_head, false, false, false};
    lv::g().event_head = &e;
    lv::send_event_list(disp->events, &e);
    lv::g().event_head = e.prev;
    // Disabled descriptors are swept only when no event at all is in progress, so no outer send is
    // iterating a vector that shrinks.
    if(lv::g().event_head == nullptr) {
        auto& ev = disp->events;
        ev.erase(
            std::remove_if(ev.begin(), ev.end(), [](const auto& d) { return d->cb == nullptr; }),
            ev.end());
    }
    return LV_RESULT_OK;
}

void lv_display_set_user_data(lv_display_t* disp, void* user_data) {
    disp->user_data = user_data;
}

void* lv_display_get_user_data(lv_display_t* disp) {
    return disp->user_data;
}

void lv_display_set_driver_data(lv_display_t* disp, void* driver_data) {
    disp->driver_data = driver_data;
}

void* lv_display_get_driver_data(lv_display_t* disp) {
    return disp->driver_data;
}

lv_timer_t* lv_display_get_refr_timer(lv_display_t* disp) {
    return disp->refr_timer;
}

lv_display_t* lv_refr_get_disp_refreshing(void) {
    return lv::g().disp_refreshing;
}

void lv_refr_set_disp_refreshing(lv_display_t* disp) {
    lv::g().disp_refreshing = disp;
}

void lv_inv_area(lv_display_t* disp, const lv_area_t* area_p) {
    // Requests are ignored for a null display and while it is rendering, so drawing cannot queue
    // new dirty areas.
    if(disp == nullptr || disp->rendering) return;
    lv_area_t screen{0, 0, disp->hor_res - 1, disp->ver_res - 1};
    // Null invalidates everything: inv_full is set and the list shrinks to the one screen-sized
    // area.
    if(area_p == nullptr) {
        disp->inv_full = true;
        disp->inv_areas.assign(1, screen);
        lv::wake_display(disp);
        return;
    }
    // Once all of the screen is dirty, smaller areas add nothing.
    if(disp->inv_full) return;
    lv_area_t a;
    // Areas are clipped to the screen; one wholly outside it is dropped.
    if(!lv_area_intersect(&a, area_p, &screen)) return;
    // A clipped area equal to the screen counts as a full invalidation; e.g. {-10,-10,400,300} on
    // 320 × 240 clips to {0,0,319,239}.
    if(lv_area_is_in(&a, &screen, 0) && lv_area_get_size(&a) == lv_area_get_size(&screen)) {
        lv_inv_area(disp, nullptr);
        return;
    }
    // An area inside one already listed is skipped; areas that only overlap are both kept.
    for(const lv_area_t& old : disp->inv_areas) {
        if(lv_area_is_in(&a, &old, 0)) return;
    }
    // When the list already holds LV_INV_BUF_SIZE areas, everything is invalidated instead of
    // growing it.
    if(disp->inv_areas.size() >= LV_INV_BUF_SIZE) {
        lv_inv_area(disp, nullptr);
        return;
    }
    disp->inv_areas.push_back(a);
    lv::wake_display(disp);
}

void lv::wake_display(lv_display_t* disp) {
    // Resuming the timer lets its next tick render; a display whose timer has been removed is not
    // woken.
    if(disp && disp->refr_timer) lv_timer_resume(disp->refr_timer);
}

// As LVGL: the animations advance first, so the frame shows their values now.
void lv_refr_now(lv_display_t* disp) {
    lv::anims_run();
    if(disp) {
        lv::render_display(disp);
        return;
    }
    // With no display given, each display is rendered in the order it was created.
    for(lv_display_t* d : lv::g().displays)
        lv::render_display(d);
}
