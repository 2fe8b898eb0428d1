/*
 * Sets up what every LVGL test shares. A millisecond counter that tests advance by hand serves as
 * the library's tick. A stdio driver answers on drive letter C. Displays render straight into a
 * byte buffer they own and record each flushed area. Images convert to and from PNG files through
 * libspng and can be enlarged for viewing. LvglTest::SetUp has to run before any display or object
 * is made, and fixtures reset their displays before LvglTest::TearDown calls lv_deinit.
 */
#include "lvgl_env.h"

#include <spng.h>

#include <cstdio>

namespace lvtest {
namespace {

// Time advances only when run_for or a test changes now_ms.
uint32_t tick() {
    return now_ms();
}

// Any mode other than read-only opens with "r+b", which needs the file to exist; a failed fopen
// returns null as the handle.
void* fs_open(lv_fs_drv_t*, const char* path, lv_fs_mode_t mode) {
    return std::fopen(path, mode == LV_FS_MODE_RD ? "rb" : "r+b");
}

lv_fs_res_t fs_close(lv_fs_drv_t*, void* f) {
    return std::fclose(static_cast<FILE*>(f)) == 0 ? LV_FS_RES_OK : LV_FS_RES_HW_ERR;
}

// A short read at the end of the file is reported through *br, with OK as the result.
lv_fs_res_t fs_read(lv_fs_drv_t*, void* f, void* buf, uint32_t btr, uint32_t* br) {
    *br = static_cast<uint32_t>(std::fread(buf, 1, btr, static_cast<FILE*>(f)));
    return LV_FS_RES_OK;
}

lv_fs_res_t fs_seek(lv_fs_drv_t*, void* f, uint32_t pos, lv_fs_whence_t whence) {
    // Anything other than SET or CUR is treated as the end of the file.
    int w = whence == LV_FS_SEEK_SET ? SEEK_SET : whence == LV_FS_SEEK_CUR ? SEEK_CUR : SEEK_END;
    return std::fseek(static_cast<FILE*>(f), static_cast<long>(pos), w) == 0 ? LV_FS_RES_OK
                                                                             : LV_FS_RES_HW_ERR;
}

lv_fs_res_t fs_tell(lv_fs_drv_t*, void* f, uint32_t* pos) {
    *pos = static_cast<uint32_t>(std::ftell(static_cast<FILE*>(f)));
    return LV_FS_RES_OK;
}

// The constructor stored the Display as user data. In direct mode the pixels are already in buf,
// so the area is recorded and the flush reported finished at once.
void flush(lv_display_t* disp, const lv_area_t* area, uint8_t*) {
    auto* d = static_cast<Display*>(lv_display_get_user_data(disp));
    d->flushed.push_back(*area);
    lv_display_flush_ready(disp);
}

}  // namespace

// A function-local static, so every caller shares one counter, and the returned reference lets
// tests assign to it.
uint32_t& now_ms() {
    static uint32_t ms = 0;
    return ms;
}

void register_stdio_fs() {
    // Static because the library keeps the registered driver; it is initialised again on each
    // call, since each test starts a fresh library.
    static lv_fs_drv_t drv;
    lv_fs_drv_init(&drv);
    drv.letter = 'C';
    drv.open_cb = fs_open;
    drv.close_cb = fs_close;
    drv.read_cb = fs_read;
    drv.seek_cb = fs_seek;
    drv.tell_cb = fs_tell;
    lv_fs_drv_register(&drv);
}

// The clock moves in whole steps, so a length that isn't a multiple of step overshoots:
// run_for(10) calls the handler at 8 and 16 ms; run_for(80) calls it 10 times.
void run_for(uint32_t ms, uint32_t step) {
    for(uint32_t t = 0; t < ms; t += step) {
        now_ms() += step;
        lv_timer_handler();
    }
}

// The buffer holds the whole frame, w * h * bytes per pixel: 100 x 50 in L8 is 5000 bytes. The
// colour format is set before the buffer, so the buffer is checked against the right pixel size.
Display::Display(int32_t w, int32_t h, lv_color_format_t cf)
    : disp(lv_display_create(w, h)),
      buf(static_cast<size_t>(w * h) * lv_color_format_get_size(cf)) {
    lv_display_set_user_data(disp, this);
    lv_display_set_color_format(disp, cf);
    lv_display_set_flush_cb(disp, flush);
    lv_display_set_buffers(disp, buf.data(), nullptr, static_cast<uint32_t>(buf.size()),
                           LV_DISPLAY_RENDER_MODE_DIRECT);
}

Display::~Display() {
    lv_display_delete(disp);
}

std::unique_ptr<Display> text_display(int32_t w, int32_t h) {
    auto display = std::make_unique<Display>(w, h, LV_COLOR_FORMAT_L8);
    lv_obj_set_style_bg_opa(lv_screen_active(), LV_OPA_COVER, 0);
    lv_obj_set_style_bg_color(lv_screen_active(), lv_color_black(), 0);
    lv_obj_set_style_text_color(lv_screen_active(), lv_color_white(), 0);
    return display;
}

void LvglTest::SetUp() {
    now_ms() = 1000;
    lv_init();
    lv_tick_set_cb(tick);
    register_stdio_fs();
}

void LvglTest::TearDown() {
    lv_deinit();
}

// RGB888 pixels are stored as b, g, r bytes and written as r, g, b, so {10, 20, 30} becomes {30,
// 20, 10}. Every other format is written as 8-bit grayscale at one byte per pixel. The result is
// false when the file can't be opened or the encoding fails.
bool write_png(const std::string& path, const Image& image) {
    std::vector<uint8_t> data;
    bool rgb = image.cf == LV_COLOR_FORMAT_RGB888;
    for(size_t i = 0; i < image.pixels.size(); i += rgb ? 3 : 1) {
        if(rgb) {
            data.insert(data.end(), {image.pixels[i + 2], image.pixels[i + 1], image.pixels[i]});
        } else {
            data.push_back(image.pixels[i]);
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if(f == nullptr) return false;
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_file(ctx, f);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(image.w);
    ihdr.height = static_cast<uint32_t>(image.h);
    ihdr.bit_depth = 8;
    ihdr.color_type = rgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_GRAYSCALE;
    spng_set_ihdr(ctx, &ihdr);
    int err = spng_encode_image(ctx, data.data(), data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    spng_ctx_free(ctx);
    std::fclose(f);
    return err == 0;
}

// Every PNG is decoded to RGBA8. Only a grayscale file becomes L8, keeping the first channel of
// each pixel; any other file becomes RGB888 in b, g, r order with alpha dropped. The image is left
// untouched when this returns false.
bool read_png(const std::string& path, Image* image) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if(f == nullptr) return false;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_file(ctx, f);
    spng_ihdr ihdr{};
    bool ok = spng_get_ihdr(ctx, &ihdr) == 0;
    std::vector<uint8_t> rgba;
    size_t size = 0;
    ok = ok && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if(ok) {
        rgba.resize(size);
        ok = spng_decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0;
    }
    spng_ctx_free(ctx);
    std::fclose(f);
    if(!ok) return false;
    bool gray = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE;
    image->w = static_cast<int32_t>(ihdr.width);
    image->h = static_cast<int32_t>(ihdr.height);
    image->cf = gray ? LV_COLOR_FORMAT_L8 : LV_COLOR_FORMAT_RGB888;
    image->pixels.clear();
    for(size_t i = 0; i < rgba.size(); i += 4) {
        if(gray)
            image->pixels.push_back(rgba[i]);
        else
            image->pixels.insert(image->pixels.end(), {rgba[i + 2], rgba[i + 1], rgba[i]});
    }
    return true;
}

// In direct mode the display buffer is the full frame, so copying it gives the whole picture.
Image frame_of(const Display& d) {
    Image image;
    image.w = lv_display_get_horizontal_resolution(d.disp);
    image.h = lv_display_get_vertical_resolution(d.disp);
    image.cf = lv_display_get_color_format(d.disp);
    image.pixels = d.buf;
    return image;
}

// Each output pixel copies the source pixel at (x / factor, y / factor): with factor 3, output
// columns 0 to 2 all come from source column 0.
Image enlarge(const Image& image, int factor) {
    Image out;
    out.w = image.w * factor;
    out.h = image.h * factor;
    out.cf = image.cf;
    size_t px = lv_color_format_get_size(image.cf);
    for(int32_t y = 0; y < out.h; y++) {
        for(int32_t x = 0; x < out.w; x++) {
            size_t src = (static_cast<size_t>(y / factor) * static_cast<size_t>(image.w) +
                          static_cast<size_t>(x / factor)) *
                         px;
            out.pixels.insert(out.pixels.end(), image.pixels.begin() + static_cast<ptrdiff_t>(src),
                              image.pixels.begin() + static_cast<ptrdiff_t>(src + px));
        }
    }
    return out;
}

// Removing all styles drops the theme's padding, border and background, so the object's box is
// exactly w x h and its children start at its corner.
lv_obj_t* plain_obj(lv_obj_t* parent, int32_t w, int32_t h) {
    lv_obj_t* obj = lv_obj_create(parent);
    lv_obj_remove_style_all(obj);
    lv_obj_set_size(obj, w, h);
    return obj;
}

}  // namespace lvtest
