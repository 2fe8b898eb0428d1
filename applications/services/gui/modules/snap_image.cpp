/*
 * Turns a live display frame into a still picture. The constructor gives the widget a canvas
 * backed by a zeroed buffer of one full frame, in the display's own resolution and colour format.
 * snap_image_capture_display copies the display's active draw buffer into that buffer.
 * snap_image_set_effect stores a strength for each effect, which is read only at the next capture;
 * there each nonzero strength runs its handler over the copy, in effect_handlers order. The widget
 * owns the buffer and frees it in the destructor.
 */
#include "snap_image.h"

#include <cstring>
#include <vector>

#include "tovi/core/check.h"

namespace {

constexpr size_t kPixelSize = 3;  // RGB888: blue, green, red

using SnapImageEffectHandler = void (*)(uint8_t* pixels,
                                        int32_t width,
                                        int32_t height,
                                        uint8_t strength);

// Each channel becomes the mean of the pixel and its neighbours inside the
// picture, always divided by 9: the edges darken, as the overlays expect.
void box_pass(uint8_t* pixels, int32_t width, int32_t height) {
    // Reads come from a copy so that each output pixel averages the unblurred neighbours, not ones
    // this pass has already changed.
    const std::vector<uint8_t> source(pixels, pixels + width * height * kPixelSize);
    for(int32_t y = 0; y < height; y++) {
        for(int32_t x = 0; x < width; x++) {
            // Sums of up to nine values of at most 255 each fit easily in 32 bits.
            uint32_t sums[kPixelSize] = {};
            for(int32_t ny = y - 1; ny <= y + 1; ny++) {
                if(ny < 0 || ny >= height) continue;
                for(int32_t nx = x - 1; nx <= x + 1; nx++) {
                    if(nx < 0 || nx >= width) continue;
                    const uint8_t* near = &source[(ny * width + nx) * kPixelSize];
                    for(size_t c = 0; c < kPixelSize; c++)
                        sums[c] += near[c];
                }
            }
            uint8_t* out = &pixels[(y * width + x) * kPixelSize];
            for(size_t c = 0; c < kPixelSize; c++)
                out[c] = static_cast<uint8_t>(sums[c] / 9);
        }
    }
}

// Integer division sets the pass count: strength 100 gives no pass, 127 to 253 give one, and 254
// and 255 give two.
void blur(uint8_t* pixels, int32_t width, int32_t height, uint8_t strength) {
    for(int pass = 0; pass < strength / 127; pass++)
        box_pass(pixels, width, height);
}

void dim(uint8_t* pixels, int32_t width, int32_t height, uint8_t strength) {
    for(int32_t i = 0; i < width * height; i++) {
        uint8_t* px = &pixels[i * kPixelSize];
        // The brace order blue, green, red matches lv_color_t's fields and the buffer's byte
        // order, so the darkened colour goes back into the same bytes.
        const lv_color_t color = lv_color_darken({px[0], px[1], px[2]}, strength);
        px[0] = color.blue;
        px[1] = color.green;
        px[2] = color.red;
    }
}

// Indexed by SnapImageEffect, in the order they are applied.
constexpr SnapImageEffectHandler effect_handlers[SnapImageEffectMax] = {blur, dim};

// Stops the system when the widget has no display, since the frame size and format come from it.
lv_display_t* display_of(SnapImage* snap_image) {
    lv_display_t* display = lv_obj_get_display(&snap_image->base.obj);
    tovi_check(display);
    return display;
}

void snap_image_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    auto* snap_image = reinterpret_cast<SnapImage*>(obj);
    // The parent must already be on a display, because the frame size is read from it here.
    lv_display_t* display = display_of(snap_image);
    const int32_t width = lv_display_get_horizontal_resolution(display);
    const int32_t height = lv_display_get_vertical_resolution(display);
    const lv_color_format_t format = lv_display_get_color_format(display);
    // The buffer holds one frame in bytes. For example, 320 x 240 pixels at 3 bytes each gives
    // 230400.
    const size_t size = static_cast<size_t>(width * height) * lv_color_format_get_size(format);
    snap_image->canvas = lv_canvas_create(obj);
    snap_image->canvas_buf = static_cast<uint8_t*>(lv_malloc_zeroed(size));
    tovi_check(snap_image->canvas_buf);
    // All strengths start at zero, so a new snap image captures without effects.
    std::memset(snap_image->effect_strength, 0, sizeof(snap_image->effect_strength));
    // The canvas draws straight from the owned buffer, so a capture only has to fill that buffer.
    lv_canvas_set_buffer(snap_image->canvas, snap_image->canvas_buf, width, height, format);
}

void snap_image_destructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    auto* snap_image = reinterpret_cast<SnapImage*>(obj);
    // Runs when LVGL deletes the object, whether through snap_image_free or through the parent's
    // deletion.
    lv_free(snap_image->canvas_buf);
    snap_image->canvas_buf = nullptr;
}

}  // namespace

extern "C" {

const lv_obj_class_t snap_image_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = snap_image_constructor,
    .destructor_cb = snap_image_destructor,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-snap-image",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(SnapImage),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

SnapImage* snap_image_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&snap_image_lvgl_class, parent);
    return reinterpret_cast<SnapImage*>(obj);
}

void snap_image_free(SnapImage* snap_image) {
    tovi_check(snap_image);
    widget_free(&snap_image->base);
}

Widget* snap_image_get_base(SnapImage* snap_image) {
    tovi_check(snap_image);
    return &snap_image->base;
}

// An index past the last effect stops the system. The strength waits for the next capture and
// changes nothing already shown.
void snap_image_set_effect(SnapImage* snap_image, SnapImageEffect effect, uint8_t strength) {
    tovi_check(snap_image);
    tovi_check(effect < SnapImageEffectMax);
    snap_image->effect_strength[effect] = strength;
}

void snap_image_capture_display(SnapImage* snap_image) {
    tovi_check(snap_image);
    lv_display_t* display = display_of(snap_image);
    const lv_draw_buf_t* frame = lv_display_get_buf_active(display);
    tovi_check(frame);
    const lv_draw_buf_t* canvas = lv_canvas_get_draw_buf(snap_image->canvas);
    const uint32_t size = canvas->header.stride * canvas->header.h;
    // Both buffers must span the same bytes, stride times height, or the copy would run past the
    // canvas; a mismatch stops the system.
    tovi_check(frame->header.stride * frame->header.h == size);
    std::memcpy(snap_image->canvas_buf, frame->data, size);
    for(size_t effect = 0; effect < SnapImageEffectMax; effect++) {
        const uint8_t strength = snap_image->effect_strength[effect];
        // A zero strength skips the handler, so the RGB888 check below applies only when some
        // effect is on.
        if(strength == 0) continue;
        tovi_check(lv_display_get_color_format(display) == LV_COLOR_FORMAT_RGB888);
        effect_handlers[effect](snap_image->canvas_buf, canvas->header.w, canvas->header.h,
                                strength);
    }
    // Marks the widget for redraw so the new still shows on the next refresh.
    lv_obj_invalidate(&snap_image->base.obj);
}

}  // extern "C"
