/*
 * An image widget whose source is either a path, decoded when set into a heap DecodedImage that
 * the widget owns along with its own copy of the path, or a descriptor pointer that is only
 * borrowed. release_src drops whatever the current source owns and resets the header; the
 * destructor and every source change go through it. Scale and pivot setters invalidate the
 * transformed area before and after the change, so both the old and the new extent repaint. At
 * draw time the picture is placed in the content area by the inner alignment and drawn with the
 * style's opacity and recolour and the widget's scale and pivot, clipped to the object. A size
 * request grows to at least the picture's size.
 */
#include "lv_image.h"

#include "../lv_color_ops.h"
#include "../lv_image_decoder.h"
#include "../lv_widgets_internal.h"

namespace {

lv_image_t* as_image(lv_obj_t* obj) {
    return reinterpret_cast<lv_image_t*>(obj);
}

// Only a file source owns `src` (an lv_strdup copy); a descriptor is borrowed and never freed. The
// decoded pixels are deleted in either case.
void release_src(lv_image_t* img) {
    if(img->src_type == LV_IMAGE_SRC_FILE) lv_free(const_cast<void*>(img->src));
    delete static_cast<lv::DecodedImage*>(img->decoded);
    img->decoded = nullptr;
    img->src = nullptr;
    img->src_type = LV_IMAGE_SRC_UNKNOWN;
    img->header = {};
}

void image_constructor(const lv_obj_class_t*, lv_obj_t* obj) {
    lv_image_t* img = as_image(obj);
    img->src_type = LV_IMAGE_SRC_UNKNOWN;
    // LV_SCALE_NONE (256) is a scale of one.
    img->scale_x = LV_SCALE_NONE;
    img->scale_y = LV_SCALE_NONE;
    img->antialias = 1;
    lv_obj_remove_flag(obj, LV_OBJ_FLAG_CLICKABLE);
    lv_obj_add_flag(obj, LV_OBJ_FLAG_ADV_HITTEST);
}

void image_destructor(const lv_obj_class_t*, lv_obj_t* obj) {
    release_src(as_image(obj));
}

// A scaled picture can reach beyond its object: like LVGL, changes of scale
// and pivot invalidate the transformed area of the object's size about the
// pivot as well as the object.
void invalidate_transformed(lv_obj_t* obj) {
    lv_obj_invalidate(obj);
    lv_image_t* img = as_image(obj);
    // With a zero scale only the object itself is invalidated.
    if(img->scale_x == 0 || img->scale_y == 0) return;
    int32_t w = lv_obj_get_width(obj);
    int32_t h = lv_obj_get_height(obj);
    // Without a set pivot the object's centre is used: a 100 x 40 object pivots at (50, 20).
    lv_point_t pivot = img->pivot_set ? img->pivot : lv_point_t{w / 2, h / 2};
    lv_area_t a;
    // The area comes out relative to the object's top-left corner and is moved to screen
    // coordinates.
    lv_image_buf_get_transformed_area(&a, w, h, 0, static_cast<uint16_t>(img->scale_x),
                                      static_cast<uint16_t>(img->scale_y), &pivot);
    lv_area_move(&a, obj->coords.x1, obj->coords.y1);
    lv_obj_invalidate_area(obj, &a);
}

void image_event(const lv_obj_class_t*, lv_event_t* e) {
    // The base class handles the event first; anything but LV_RESULT_OK ends the handling here.
    if(lv_obj_event_base(&lv_image_class, e) != LV_RESULT_OK) return;
    if(lv_event_get_code(e) != LV_EVENT_GET_SELF_SIZE) return;
    lv_image_t* img = as_image(lv_event_get_current_target_obj(e));
    auto* p = static_cast<lv_point_t*>(lv_event_get_param(e));
    // The proposed size only grows: a 0 x 0 proposal with a 32 x 16 picture becomes 32 x 16, and a
    // larger proposal stays.
    p->x = LV_MAX(p->x, static_cast<int32_t>(img->header.w));
    p->y = LV_MAX(p->y, static_cast<int32_t>(img->header.h));
}

}  // namespace

const lv_obj_class_t lv_image_class = {
    &lv_obj_class,
    image_constructor,
    image_destructor,
    image_event,
    nullptr,
    "image",
    LV_SIZE_CONTENT,
    LV_SIZE_CONTENT,
    LV_OBJ_CLASS_EDITABLE_FALSE,
    LV_OBJ_CLASS_GROUP_DEF_FALSE,
    sizeof(lv_image_t),
    0,
};

lv_obj_t* lv_image_create(lv_obj_t* parent) {
    lv_obj_t* obj = lv_obj_class_create_obj(&lv_image_class, parent);
    lv_obj_class_init_obj(obj);
    return obj;
}

lv_image_src_t lv_image_src_get_type(const void* src) {
    if(src == nullptr) return LV_IMAGE_SRC_UNKNOWN;
    // The first byte picks the type: the header magic means a descriptor, 0x20..0x7F a path, 0x80
    // and above a symbol; anything else is unknown.
    auto first = *static_cast<const uint8_t*>(src);
    if(first == LV_IMAGE_HEADER_MAGIC) return LV_IMAGE_SRC_VARIABLE;
    if(first >= 0x20 && first <= 0x7F) return LV_IMAGE_SRC_FILE;
    if(first >= 0x80) return LV_IMAGE_SRC_SYMBOL;
    return LV_IMAGE_SRC_UNKNOWN;
}

lv_result_t lv_image_decoder_get_info(const void* src, lv_image_header_t* header) {
    switch(lv_image_src_get_type(src)) {
    case LV_IMAGE_SRC_VARIABLE:
        *header = static_cast<const lv_image_dsc_t*>(src)->header;
        return LV_RESULT_OK;
    case LV_IMAGE_SRC_FILE:
        return lv::image_file_info(static_cast<const char*>(src), header) ? LV_RESULT_OK
                                                                          : LV_RESULT_INVALID;
    default:
        return LV_RESULT_INVALID;
    }
}

void lv_image_set_src(lv_obj_t* obj, const void* src) {
    lv_image_t* img = as_image(obj);
    // Invalidated before the change for the old picture and again at the end for the new one; the
    // layout is marked dirty because the content size may change.
    lv_obj_invalidate(obj);
    lv::mark_layout_dirty(obj);
    lv_image_src_t type = lv_image_src_get_type(src);
    if(type == LV_IMAGE_SRC_FILE) {
        // The file is decoded before the old source is dropped; if decoding fails the image is
        // still left with no source.
        auto decoded = std::make_unique<lv::DecodedImage>();
        if(!lv::image_file_decode(static_cast<const char*>(src), decoded.get())) {
            LV_LOG_WARN("failed to open or decode %s", static_cast<const char*>(src));
            release_src(img);
            return;
        }
        // The path is copied before release_src because `src` may be the copy this image already
        // owns, which release_src frees.
        char* copy = lv_strdup(static_cast<const char*>(src));
        release_src(img);
        img->header = decoded->header;
        img->decoded = decoded.release();
        img->src = copy;
        img->src_type = LV_IMAGE_SRC_FILE;
    } else if(type == LV_IMAGE_SRC_VARIABLE) {
        // Setting the same descriptor again keeps it and only rereads its header.
        if(img->src != src) release_src(img);
        img->src = src;
        img->src_type = LV_IMAGE_SRC_VARIABLE;
        img->header = static_cast<const lv_image_dsc_t*>(src)->header;
    } else {
        // NULL, a symbol or an unknown source clears the image.
        release_src(img);
    }
    lv_obj_invalidate(obj);
}

const void* lv_image_get_src(lv_obj_t* obj) {
    return as_image(obj)->src;
}

void lv_image_set_scale(lv_obj_t* obj, uint32_t zoom) {
    lv_image_set_scale_x(obj, zoom);
    lv_image_set_scale_y(obj, zoom);
}

void lv_image_set_scale_x(lv_obj_t* obj, uint32_t zoom) {
    // Invalidating both before and after repaints the area the old scale covered as well as the
    // new one.
    invalidate_transformed(obj);
    as_image(obj)->scale_x = zoom;
    invalidate_transformed(obj);
}

void lv_image_set_scale_y(lv_obj_t* obj, uint32_t zoom) {
    invalidate_transformed(obj);
    as_image(obj)->scale_y = zoom;
    invalidate_transformed(obj);
}

void lv_image_set_pivot(lv_obj_t* obj, int32_t x, int32_t y) {
    lv_image_t* img = as_image(obj);
    invalidate_transformed(obj);
    img->pivot = {x, y};
    // Once set, this pivot replaces the default centre for both invalidation and drawing.
    img->pivot_set = 1;
    invalidate_transformed(obj);
}

void lv_image_set_antialias(lv_obj_t* obj, bool antialias) {
    // Only stored; nothing is invalidated.
    as_image(obj)->antialias = antialias ? 1 : 0;
}

void lv_image_set_inner_align(lv_obj_t* obj, lv_image_align_t align) {
    as_image(obj)->align = static_cast<uint8_t>(align);
    lv_obj_invalidate(obj);
}

int32_t lv_image_get_src_width(lv_obj_t* obj) {
    return static_cast<int32_t>(as_image(obj)->header.w);
}

int32_t lv_image_get_src_height(lv_obj_t* obj) {
    return static_cast<int32_t>(as_image(obj)->header.h);
}

void lv::draw_image(const draw::Target& t, lv_obj_t* obj, lv_opa_t opa) {
    lv_image_t* img = as_image(obj);
    draw::ImageView view{};
    if(img->src_type == LV_IMAGE_SRC_FILE && img->decoded) {
        auto* d = static_cast<lv::DecodedImage*>(img->decoded);
        view = draw::view_of(d->header, d->pixels.data(), static_cast<uint32_t>(d->pixels.size()));
    } else if(img->src_type == LV_IMAGE_SRC_VARIABLE) {
        const auto* dsc = static_cast<const lv_image_dsc_t*>(img->src);
        view = draw::view_of(dsc->header, dsc->data, dsc->data_size);
        // A descriptor is reread at each draw and its header copied, so a changed descriptor shows
        // its new size.
        img->header = dsc->header;
    } else {
        return;
    }
    lv_area_t area;
    lv_obj_get_content_coords(obj, &area);
    // Free space may be negative: an 80-wide picture centred in 100-wide content moves right by
    // 10, in 60-wide content left by 10.
    int32_t free_w = lv_area_get_width(&area) - view.w;
    int32_t free_h = lv_area_get_height(&area) - view.h;
    lv_point_t pos{area.x1, area.y1};
    switch(static_cast<lv_image_align_t>(img->align)) {
    case LV_IMAGE_ALIGN_TOP_LEFT:
        break;
    case LV_IMAGE_ALIGN_TOP_MID:
        pos.x += free_w / 2;
        break;
    case LV_IMAGE_ALIGN_TOP_RIGHT:
        pos.x += free_w;
        break;
    case LV_IMAGE_ALIGN_BOTTOM_LEFT:
        pos.y += free_h;
        break;
    case LV_IMAGE_ALIGN_BOTTOM_MID:
        pos.x += free_w / 2;
        pos.y += free_h;
        break;
    case LV_IMAGE_ALIGN_BOTTOM_RIGHT:
        pos.x += free_w;
        pos.y += free_h;
        break;
    case LV_IMAGE_ALIGN_LEFT_MID:
        pos.y += free_h / 2;
        break;
    case LV_IMAGE_ALIGN_RIGHT_MID:
        pos.x += free_w;
        pos.y += free_h / 2;
        break;
    // LV_IMAGE_ALIGN_DEFAULT and LV_IMAGE_ALIGN_CENTER both centre.
    default:
        pos.x += free_w / 2;
        pos.y += free_h / 2;
        break;
    }
    draw::ImageStyle style{};
    style.opa = lv::color::opa_apply(lv_obj_get_style_image_opa(obj, LV_PART_MAIN), opa);
    style.recolor = lv_obj_get_style_image_recolor(obj, LV_PART_MAIN);
    style.recolor_opa = lv_obj_get_style_image_recolor_opa(obj, LV_PART_MAIN);
    style.scale_x = img->scale_x;
    style.scale_y = img->scale_y;
    // The default pivot here is the picture's centre, while invalidate_transformed uses the
    // object's centre.
    style.pivot = img->pivot_set ? img->pivot : lv_point_t{view.w / 2, view.h / 2};
    style.blend_mode = lv_obj_get_style_blend_mode(obj, LV_PART_MAIN);
    draw::Target ct = t;
    // The clip is narrowed to the object, so a scaled picture is cut at the object's edges.
    lv_area_intersect(&ct.clip, &ct.clip, &obj->coords);
    draw::image(ct, view, pos, style);
}
