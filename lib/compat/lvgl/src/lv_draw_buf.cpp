/*
 * Sets up draw buffers, whose data starts with the palette for indexed formats and continues with
 * rows of stride bytes, and clears, flags and palettes them. Rectangles drawn on a layer are not
 * drawn at once: lv_draw_rect copies each descriptor with its area and clip into a list kept in
 * the layer's draw_task_head. lv::layer_render later replays that list through lv::draw::fill_rect
 * and lv::draw::border, then frees it. A layer must be rendered for its queued rectangles to
 * appear and for the list's memory to be released.
 */
#include <algorithm>
#include <cstring>

#include "lv_draw_sw.h"

namespace {

// The clip is copied when the rectangle is queued, so later changes to the layer's clip do not
// affect it.
struct RectTask {
    lv_draw_rect_dsc_t dsc;
    lv_area_t area;
    lv_area_t clip;
};

using TaskList = std::vector<RectTask>;

}  // namespace

uint32_t lv_draw_buf_width_to_stride(uint32_t w, lv_color_format_t color_format) {
    // Bits per row are rounded up to whole bytes, with no extra alignment: 10 pixels take
    // (10+7)>>3 = 2 bytes at 1 bpp, and 30 at 24 bpp.
    return (w * lv_color_format_get_bpp(color_format) + 7) >> 3;
}

static uint32_t palette_size(lv_color_format_t cf) {
    // Indexed formats I1 to I8 get 2^bpp entries, e.g. 16 for I4; the check relies on these
    // formats being contiguous in the enum.
    if(cf >= LV_COLOR_FORMAT_I1 && cf <= LV_COLOR_FORMAT_I8) {
        return (1U << lv_color_format_get_bpp(cf)) * sizeof(lv_color32_t);
    }
    return 0;
}

lv_draw_buf_t* lv_draw_buf_create(uint32_t w, uint32_t h, lv_color_format_t cf, uint32_t stride) {
    if(stride == 0) stride = lv_draw_buf_width_to_stride(w, cf);
    // The allocation holds the palette in front of the pixel rows, and data points at the palette.
    uint32_t size = stride * h + palette_size(cf);
    auto* buf = static_cast<lv_draw_buf_t*>(lv_malloc_zeroed(sizeof(lv_draw_buf_t)));
    void* data = lv_malloc_zeroed(size);
    lv_draw_buf_init(buf, w, h, cf, stride, data, size);
    // Flags are set after lv_draw_buf_init, which zeroes the header; ALLOCATED tells
    // lv_draw_buf_destroy to free the pixel memory.
    buf->header.flags |= LV_IMAGE_FLAGS_ALLOCATED | LV_IMAGE_FLAGS_MODIFIABLE;
    buf->unaligned_data = data;
    return buf;
}

void lv_draw_buf_destroy(lv_draw_buf_t* draw_buf) {
    // Null is a no-op; otherwise the struct itself is always passed to lv_free, so only structs
    // from lv_malloc, like lv_draw_buf_create's, may be given.
    if(draw_buf == nullptr) return;
    if(draw_buf->header.flags & LV_IMAGE_FLAGS_ALLOCATED) lv_free(draw_buf->unaligned_data);
    lv_free(draw_buf);
}

lv_result_t lv_draw_buf_init(lv_draw_buf_t* draw_buf,
                             uint32_t w,
                             uint32_t h,
                             lv_color_format_t cf,
                             uint32_t stride,
                             void* data,
                             uint32_t data_size) {
    if(stride == 0) stride = lv_draw_buf_width_to_stride(w, cf);
    *draw_buf = {};
    draw_buf->header.magic = LV_IMAGE_HEADER_MAGIC;
    draw_buf->header.cf = cf;
    draw_buf->header.w = w;
    draw_buf->header.h = h;
    draw_buf->header.stride = stride;
    draw_buf->data = static_cast<uint8_t*>(data);
    draw_buf->data_size = data_size;
    draw_buf->unaligned_data = data;
    // The fields are filled even when the data is too small, and the result only reports it; the
    // palette size is not counted in this check.
    return data_size >= stride * h ? LV_RESULT_OK : LV_RESULT_INVALID;
}

void lv_draw_buf_clear(lv_draw_buf_t* draw_buf, const lv_area_t* a) {
    auto cf = static_cast<lv_color_format_t>(draw_buf->header.cf);
    // Pixels start after the palette, so clearing never touches palette entries.
    uint8_t* pixels = draw_buf->data + palette_size(cf);
    lv_area_t full{0, 0, static_cast<int32_t>(draw_buf->header.w) - 1,
                   static_cast<int32_t>(draw_buf->header.h) - 1};
    lv_area_t c;
    // The area, or the whole buffer for null, is clipped to the buffer; nothing is done if they do
    // not overlap.
    if(!lv_area_intersect(&c, a ? a : &full, &full)) return;
    uint32_t bpp = lv_color_format_get_bpp(cf);
    for(int32_t y = c.y1; y <= c.y2; y++) {
        uint8_t* row = pixels + static_cast<size_t>(y) * draw_buf->header.stride;
        // Whole-byte formats are cleared with one memset per row.
        if(bpp >= 8) {
            std::memset(row + c.x1 * (bpp / 8), 0,
                        static_cast<size_t>(lv_area_get_width(&c)) * (bpp / 8));
        } else {
            for(int32_t x = c.x1; x <= c.x2; x++) {
                uint32_t bit = static_cast<uint32_t>(x) * bpp;
                // Sub-byte pixels are packed from the most significant bit: at 4 bpp, x = 1 gives
                // bit 4 and a shift of 8-4-4 = 0, clearing the low nibble of byte 0.
                row[bit / 8] &= static_cast<uint8_t>(~(((1U << bpp) - 1) << (8 - bpp - bit % 8)));
            }
        }
    }
}

void lv_draw_buf_set_flag(lv_draw_buf_t* draw_buf, lv_image_flags_t flag) {
    draw_buf->header.flags |= flag;
}

void lv_draw_buf_clear_flag(lv_draw_buf_t* draw_buf, lv_image_flags_t flag) {
    draw_buf->header.flags &= ~flag;
}

bool lv_draw_buf_has_flag(const lv_draw_buf_t* draw_buf, lv_image_flags_t flag) {
    return (draw_buf->header.flags & flag) != 0;
}

void lv_draw_buf_set_palette(lv_draw_buf_t* draw_buf, uint8_t index, lv_color32_t color) {
    auto cf = static_cast<lv_color_format_t>(draw_buf->header.cf);
    uint32_t entries = palette_size(cf) / sizeof(lv_color32_t);
    // An index beyond the palette, or any index for a format without a palette, is ignored.
    if(index >= entries) return;
    reinterpret_cast<lv_color32_t*>(draw_buf->data)[index] = color;
}

void lv_image_buf_get_transformed_area(lv_area_t* res,
                                       int32_t w,
                                       int32_t h,
                                       int32_t angle,
                                       uint16_t scale_x,
                                       uint16_t scale_y,
                                       const lv_point_t* pivot) {
    // A nonzero angle is only logged; the area is computed as if unrotated.
    if(angle != 0) LV_LOG_ERROR("rotated images are not supported; drawn unrotated");
    // Worked case: w = 100, pivot x 50, scale 512 (2×): x1 = (-50·512>>8)+50 = -50 and x2 =
    // (50·512>>8)+50 = 150, so the result spans x from -50 to 149.
    auto scaled = [](int32_t v, int32_t p, int32_t scale) { return ((v - p) * scale >> 8) + p; };
    int32_t x1 = scaled(0, pivot->x, scale_x);
    int32_t x2 = scaled(w, pivot->x, scale_x);
    int32_t y1 = scaled(0, pivot->y, scale_y);
    int32_t y2 = scaled(h, pivot->y, scale_y);
    *res = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) - 1, std::max(y1, y2) - 1};
}

void lv_draw_rect_dsc_init(lv_draw_rect_dsc_t* dsc) {
    *dsc = {};
    dsc->base.dsc_size = sizeof(lv_draw_rect_dsc_t);
    dsc->bg_color = lv_color_white();
    dsc->bg_grad.stops[0].color = lv_color_white();
    dsc->bg_grad.stops[1].color = lv_color_black();
    dsc->bg_grad.stops[1].frac = 0xFF;
    dsc->bg_grad.stops_count = 2;
    dsc->border_color = lv_color_black();
    dsc->shadow_color = lv_color_black();
    dsc->bg_opa = LV_OPA_COVER;
    dsc->bg_image_opa = LV_OPA_COVER;
    dsc->outline_opa = LV_OPA_COVER;
    dsc->border_opa = LV_OPA_COVER;
    dsc->shadow_opa = LV_OPA_COVER;
    dsc->border_side = LV_BORDER_SIDE_FULL;
}

void lv_draw_rect(lv_layer_t* layer, const lv_draw_rect_dsc_t* dsc, const lv_area_t* coords) {
    // The task list is created on the first rectangle and is owned through draw_task_head until
    // lv::layer_render frees it.
    auto* tasks = static_cast<TaskList*>(layer->draw_task_head);
    if(tasks == nullptr) {
        tasks = new TaskList;
        layer->draw_task_head = tasks;
    }
    tasks->push_back(RectTask{*dsc, *coords, layer->_clip_area});
}

bool lv::layer_render(lv_layer_t* layer) {
    auto* tasks = static_cast<TaskList*>(layer->draw_task_head);
    // The head is cleared first so rectangles drawn from now on start a new list.
    layer->draw_task_head = nullptr;
    if(tasks == nullptr) return false;
    // The buffer's offset is the corner of the layer's buf_area, so absolute coordinates land on
    // the right pixels.
    lv::draw::Target t{layer->draw_buf, layer->buf_area.x1, layer->buf_area.y1, layer->_clip_area,
                       nullptr};
    for(const RectTask& task : *tasks) {
        t.clip = task.clip;
        const lv_draw_rect_dsc_t& d = task.dsc;
        // A gradient is used only with a direction and at least two stops; it runs from the first
        // stop's colour to the second's, and the stops' positions and opacities are not used.
        bool grad = d.bg_grad.dir != LV_GRAD_DIR_NONE && d.bg_grad.stops_count >= 2;
        lv::draw::fill_rect(t, task.area, d.radius, grad ? d.bg_grad.stops[0].color : d.bg_color,
                            d.bg_opa, LV_BLEND_MODE_NORMAL,
                            grad ? static_cast<lv_grad_dir_t>(d.bg_grad.dir) : LV_GRAD_DIR_NONE,
                            d.bg_grad.stops[1].color);
        // The border is drawn after the fill, so it lies on top; the outline, shadow and
        // background image fields are not used.
        lv::draw::border(t, task.area, d.radius, d.border_width, d.border_color, d.border_opa,
                         LV_BLEND_MODE_NORMAL);
    }
    bool any = !tasks->empty();
    delete tasks;
    return any;
}
