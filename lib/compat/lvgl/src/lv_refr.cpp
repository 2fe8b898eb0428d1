// Refreshing a display: layout, joining the invalid areas, drawing the
// object trees into the frame buffer and flushing.

#include <algorithm>

#include "lv_widgets_internal.h"

namespace {

using lv::draw::Target;

lv_opa_t mul(lv_opa_t a, lv_opa_t b) {
    return static_cast<lv_opa_t>(a * b / 255);
}

void draw_main(const Target& t, lv_obj_t* obj, lv_opa_t opa) {
    lv_opa_t bg_opa = mul(opa, lv_obj_get_style_bg_opa(obj, LV_PART_MAIN));
    if(bg_opa < LV_OPA_MIN) return;
    lv::draw::fill_rect(t, obj->coords, lv_obj_get_style_radius(obj, LV_PART_MAIN),
                        lv_obj_get_style_bg_color(obj, LV_PART_MAIN), bg_opa,
                        lv_obj_get_style_blend_mode(obj, LV_PART_MAIN),
                        lv_obj_get_style_bg_grad_dir(obj, LV_PART_MAIN),
                        lv_obj_get_style_bg_grad_color(obj, LV_PART_MAIN));
    lv::draw::border(t, obj->coords, lv_obj_get_style_radius(obj, LV_PART_MAIN),
                     lv_obj_get_style_border_width(obj, LV_PART_MAIN),
                     lv_obj_get_style_border_color(obj, LV_PART_MAIN),
                     mul(opa, lv_obj_get_style_border_opa(obj, LV_PART_MAIN)),
                     lv_obj_get_style_blend_mode(obj, LV_PART_MAIN));
}

// Scroll bars are drawn as their background; one that would draw nothing is
// not measured (measuring the content is what costs).
void draw_scrollbar(const Target& t, lv_obj_t* obj, lv_opa_t opa) {
    lv_opa_t bg_opa = mul(opa, lv_obj_get_style_bg_opa(obj, LV_PART_SCROLLBAR));
    if(bg_opa < LV_OPA_MIN || !lv_obj_has_flag(obj, LV_OBJ_FLAG_SCROLLABLE)) return;
    lv_area_t hor;
    lv_area_t ver;
    lv_obj_get_scrollbar_area(obj, &hor, &ver);
    for(const lv_area_t* bar : {&hor, &ver}) {
        if(bar->x2 < bar->x1) continue;
        lv::draw::fill_rect(t, *bar, lv_obj_get_style_radius(obj, LV_PART_SCROLLBAR),
                            lv_obj_get_style_bg_color(obj, LV_PART_SCROLLBAR), bg_opa,
                            LV_BLEND_MODE_NORMAL);
    }
}

void draw_obj(const Target& parent_target, lv_obj_t* obj, lv_opa_t parent_opa) {
    if(obj->flags & LV_OBJ_FLAG_HIDDEN) return;
    // The object draws within its coordinates and its extra draw size; its
    // children within its coordinates, or anywhere when it lets them overflow.
    lv_area_t ext_coords = obj->coords;
    int32_t ext = lv::ext_draw_size(obj);
    lv_area_increase(&ext_coords, ext, ext);
    lv_area_t own_clip;
    bool on_screen = lv_area_intersect(&own_clip, &parent_target.clip, &ext_coords);
    bool overflow = (obj->flags & LV_OBJ_FLAG_OVERFLOW_VISIBLE) != 0;
    if(!on_screen && !overflow) return;
    lv_opa_t opa = mul(parent_opa, lv_obj_get_style_opa(obj, LV_PART_MAIN));
    if(opa < LV_OPA_MIN) return;
    Target t = parent_target;
    t.clip = own_clip;
    lv_area_t children_clip;
    bool children_on_screen = lv_area_intersect(&children_clip, &parent_target.clip, &obj->coords);
    if(on_screen) {
        draw_main(t, obj, opa);
        if(lv_obj_has_class(obj, &lv_label_class))
            lv::draw_label(t, obj, opa);
        else if(lv_obj_has_class(obj, &lv_image_class))
            lv::draw_image(t, obj, opa);
        else if(lv_obj_has_class(obj, &lv_bar_class))
            lv::draw_bar(t, obj, opa);
    }
    Target ct = parent_target;
    ct.clip = overflow ? parent_target.clip : children_clip;
    lv::draw::RoundMask mask{};
    int32_t radius = lv_obj_get_style_radius(obj, LV_PART_MAIN);
    if(radius > 0 && lv_obj_get_style_clip_corner(obj, LV_PART_MAIN)) {
        mask = {obj->coords,
                std::min(radius, std::min(lv_obj_get_width(obj), lv_obj_get_height(obj)) / 2)};
        ct.mask = &mask;
    }
    if(overflow || children_on_screen) {
        for(lv_obj_t* child : lv::children(obj))
            draw_obj(ct, child, opa);
    }
    if(on_screen) draw_scrollbar(t, obj, opa);
}

bool joinable(const lv_area_t& a, const lv_area_t& b) {
    if(!lv_area_is_on(&a, &b)) return false;
    lv_area_t j;
    lv_area_join(&j, &a, &b);
    return lv_area_get_size(&j) < lv_area_get_size(&a) + lv_area_get_size(&b);
}

// Joins overlapping areas while the union is smaller than the parts.
void join_areas(std::vector<lv_area_t>& areas) {
    bool joined = true;
    while(joined) {
        joined = false;
        for(size_t i = 0; i < areas.size() && !joined; i++) {
            for(size_t j = i + 1; j < areas.size(); j++) {
                if(joinable(areas[i], areas[j])) {
                    lv_area_join(&areas[i], &areas[i], &areas[j]);
                    areas.erase(areas.begin() + static_cast<ptrdiff_t>(j));
                    joined = true;
                    break;
                }
            }
        }
    }
}

void render_area(lv_display_t* disp, const lv_area_t& area) {
    lv_draw_buf_clear(&disp->buf, &area);
    Target t{&disp->buf, 0, 0, area, nullptr};
    for(lv_obj_t* layer : {disp->bottom_layer, disp->act_scr, disp->top_layer, disp->sys_layer}) {
        if(layer) draw_obj(t, layer, LV_OPA_COVER);
    }
}

}  // namespace

// As LVGL, the refresh timer rests once it has run; invalidating an area or
// marking a layout wakes it (lv::wake_display), so an idle display sends no
// REFR_START / REFR_READY. What is invalidated from those events is drawn in
// the next period.
void lv::render_display(lv_display_t* disp) {
    // Without a buffer, or while the driver still flushes the last frame,
    // the timer keeps trying.
    if(!disp->has_buf || disp->flushing) return;
    lv_timer_pause(disp->refr_timer);
    auto& g = lv::g();
    lv_display_t* prev = g.disp_refreshing;
    g.disp_refreshing = disp;
    lv_display_send_event(disp, LV_EVENT_REFR_START, nullptr);
    for(lv_obj_t* layer : {disp->bottom_layer, disp->act_scr, disp->top_layer, disp->sys_layer}) {
        if(layer) lv::layout_pass(layer);
    }
    if(!disp->inv_areas.empty()) {
        std::vector<lv_area_t> areas;
        areas.swap(disp->inv_areas);
        disp->inv_full = false;
        join_areas(areas);
        disp->rendering = true;
        for(const lv_area_t& a : areas)
            render_area(disp, a);
        disp->rendering = false;
        for(size_t i = 0; i < areas.size() && disp->flush_cb; i++) {
            disp->flushing = true;
            disp->flushing_last = i + 1 == areas.size();
            disp->flush_cb(disp, &areas[i], disp->buf.data);
        }
    }
    lv_display_send_event(disp, LV_EVENT_REFR_READY, nullptr);
    g.disp_refreshing = prev;
}
