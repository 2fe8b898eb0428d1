// Full redraws through the LVGL subset against a plain memset and copy of the
// same frame buffers: the back display's busy screen (160 x 80 L8, a list of
// five items with icons and a scroll bar) and the front display (72 x 16
// RGB888) with an animation running. The GUI redraws at up to 125 frames per
// second; the counter core_pct_at_125fps is the share of one core, in
// percent, that costs (goal: under 5 for both displays together).

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "bench_ratio.h"
#include "lvgl.h"
#include "lvgl_fonts.h"

namespace {

// The millisecond clock LVGL reads through the tick callback; only tick() advances it, so LVGL
// time depends on the number of frames run, not on wall time.
uint32_t bench_ms = 0;

// LVGL keeps a pointer to the Screen as display user data, so a Screen must stay at one address
// while its display exists; every Screen here is static or a member of the static Scenes.
struct Screen {
    lv_display_t* disp = nullptr;
    std::vector<uint8_t> buf;
    std::vector<uint8_t> sink;  // where a display service would copy the frame
};

// Called by LVGL once a frame is drawn; it copies sink.size() bytes, the whole buffer size, from
// px_map, and must then report flush ready or LVGL keeps waiting on the flush.
void flush(lv_display_t* disp, const lv_area_t*, uint8_t* px_map) {
    auto* s = static_cast<Screen*>(lv_display_get_user_data(disp));
    std::memcpy(s->sink.data(), px_map, s->sink.size());
    lv_display_flush_ready(disp);
}

void make_display(Screen& s, int32_t w, int32_t h, lv_color_format_t cf) {
    // One byte per pixel for L8 and three for RGB888: 160 x 80 L8 gives 12800 bytes, 72 x 16
    // RGB888 gives 3456.
    s.buf.assign(static_cast<size_t>(w * h) * lv_color_format_get_size(cf), 0);
    s.sink.assign(s.buf.size(), 0);
    s.disp = lv_display_create(w, h);
    lv_display_set_user_data(s.disp, &s);
    lv_display_set_color_format(s.disp, cf);
    lv_display_set_flush_cb(s.disp, flush);
    // Direct mode with a single buffer as large as the display: LVGL draws into it in place and
    // flush copies it out.
    lv_display_set_buffers(s.disp, s.buf.data(), nullptr, static_cast<uint32_t>(s.buf.size()),
                           LV_DISPLAY_RENDER_MODE_DIRECT);
    // Gives the screen an opaque black background and a grey text colour that labels inherit
    // unless they set their own.
    lv_obj_t* scr = lv_display_get_screen_active(s.disp);
    lv_obj_set_style_bg_color(scr, lv_color_black(), 0);
    lv_obj_set_style_bg_opa(scr, LV_OPA_COVER, 0);
    lv_obj_set_style_text_color(scr, lv_color_hex(0xAAAAAA), 0);
}

// A 12 x 12 one-bit icon: a frame with a cross.
uint8_t icon_data[8 + 2 * 12];
lv_image_dsc_t icon{};

void make_icon() {
    // The first 8 bytes are the two palette entries an I1 image begins with; the rows follow, two
    // bytes each.
    const uint8_t palette[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(icon_data, palette, sizeof(palette));
    for(int y = 0; y < 12; y++) {
        // Bit 15 is the leftmost pixel. Top and bottom rows set the 12 leftmost bits; other rows
        // set columns 0 and 11 (0x8010) plus one pixel of each diagonal. For y = 3: 0x8000 >> 3 =
        // 0x1000, 0x0010 << 3 = 0x0080, row 0x9090.
        uint16_t row = (y == 0 || y == 11)
                           ? 0xFFF0
                           : static_cast<uint16_t>(0x8010 | (0x8000 >> y) | (0x0010 << y));
        icon_data[8 + y * 2] = static_cast<uint8_t>(row >> 8);
        icon_data[8 + y * 2 + 1] = static_cast<uint8_t>(row);
    }
    // 12 x 12 pixels with a stride of 2 bytes, matching the 24 row bytes written above.
    icon.header = {LV_IMAGE_HEADER_MAGIC, LV_COLOR_FORMAT_I1, 0, 12, 12, 2, 0};
    icon.data_size = sizeof(icon_data);
    icon.data = icon_data;
}

// Five rows in a 148-wide flex column; the right padding of 8 leaves room for the 3-pixel white
// scroll bar, which LV_SCROLLBAR_MODE_ON keeps shown.
void build_back(Screen& s) {
    lv_obj_t* list = lv_obj_create(lv_display_get_screen_active(s.disp));
    lv_obj_remove_style_all(list);
    lv_obj_set_size(list, 148, 80);
    lv_obj_set_flex_flow(list, LV_FLEX_FLOW_COLUMN);
    lv_obj_set_style_pad_left(list, 2, 0);
    lv_obj_set_style_pad_top(list, 2, 0);
    lv_obj_set_style_pad_right(list, 8, 0);
    lv_obj_set_style_pad_row(list, 2, 0);
    lv_obj_set_scrollbar_mode(list, LV_SCROLLBAR_MODE_ON);
    lv_obj_set_style_width(list, 3, LV_PART_SCROLLBAR);
    lv_obj_set_style_bg_color(list, lv_color_white(), LV_PART_SCROLLBAR);
    lv_obj_set_style_bg_opa(list, LV_OPA_COVER, LV_PART_SCROLLBAR);
    const char* names[] = {"SOUND", "BRIGHTNESS", "WIFI", "BLUETOOTH", "APPS DEBUG"};
    for(int i = 0; i < 5; i++) {
        lv_obj_t* item = lv_obj_create(list);
        lv_obj_remove_style_all(item);
        lv_obj_set_size(item, LV_PCT(100), LV_SIZE_CONTENT);
        lv_obj_set_flex_flow(item, LV_FLEX_FLOW_ROW);
        lv_obj_set_flex_align(item, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                              LV_FLEX_ALIGN_CENTER);
        lv_obj_set_style_pad_hor(item, 4, 0);
        lv_obj_set_style_pad_top(item, 4, 0);
        lv_obj_set_style_pad_bottom(item, 3, 0);
        lv_obj_set_style_pad_column(item, 6, 0);
        lv_obj_set_style_radius(item, 4, 0);
        if(i == 1) {
            lv_obj_set_style_bg_color(item, lv_color_white(), 0);
            lv_obj_set_style_bg_opa(item, LV_OPA_COVER, 0);
            lv_obj_set_style_text_color(item, lv_color_black(), 0);
        }
        lv_obj_t* img = lv_image_create(item);
        lv_image_set_src(img, &icon);
        // Recolouring at full opacity paints the icon's set pixels in one colour: black on the
        // white second row, grey on the others.
        lv_obj_set_style_image_recolor(img, lv_color_hex(i == 1 ? 0x000000 : 0xAAAAAA), 0);
        lv_obj_set_style_image_recolor_opa(img, LV_OPA_COVER, 0);
        lv_obj_t* label = lv_label_create(item);
        lv_obj_set_style_text_font(label, &lv_font_cubic_12, 0);
        lv_label_set_text(label, names[i]);
        // Growing the name label pushes the "75%" value label to the right end of its row.
        lv_obj_set_flex_grow(label, 1);
        lv_obj_t* value = lv_label_create(item);
        lv_obj_set_style_text_font(value, &lv_font_tiny5_8, 0);
        lv_label_set_text(value, "75%");
    }
}

// Animation callback: v runs between 255 and 0 and becomes the dot's opacity as a whole object.
void set_opa(void* obj, int32_t v) {
    lv_obj_set_style_opa(static_cast<lv_obj_t*>(obj), static_cast<lv_opa_t>(v), 0);
}

void build_front(Screen& s) {
    lv_obj_t* scr = lv_display_get_screen_active(s.disp);
    lv_obj_t* label = lv_label_create(scr);
    lv_obj_set_style_text_font(label, &lv_font_ark_numerals_regular_10, 0);
    lv_obj_set_style_text_color(label, lv_color_white(), 0);
    lv_label_set_text(label, "24:59");
    lv_obj_align(label, LV_ALIGN_LEFT_MID, 2, 0);
    // A 70 x 1 horizontal gradient line at y = 15, the bottom row of the 16-pixel display.
    lv_obj_t* bar = lv_obj_create(scr);
    lv_obj_remove_style_all(bar);
    lv_obj_set_size(bar, 70, 1);
    lv_obj_set_pos(bar, 1, 15);
    lv_obj_set_style_bg_opa(bar, LV_OPA_COVER, 0);
    lv_obj_set_style_bg_color(bar, lv_color_hex(0x910000), 0);
    lv_obj_set_style_bg_grad_color(bar, lv_color_hex(0xFF2020), 0);
    lv_obj_set_style_bg_grad_dir(bar, LV_GRAD_DIR_HOR, 0);
    lv_obj_t* dot = lv_obj_create(scr);
    lv_obj_remove_style_all(dot);
    lv_obj_set_size(dot, 12, 12);
    // A 12 x 12 circle two pixels in from the right edge, centred vertically.
    lv_obj_align(dot, LV_ALIGN_RIGHT_MID, -2, 0);
    lv_obj_set_style_radius(dot, LV_RADIUS_CIRCLE, 0);
    lv_obj_set_style_bg_opa(dot, LV_OPA_COVER, 0);
    lv_obj_set_style_bg_color(dot, lv_color_hex(0x13F562), 0);
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, dot);
    lv_anim_set_exec_cb(&a, set_opa);
    // Fades from 255 to 0 over 666 ms and back over 666 ms, forever; at 8 ms per tick one cycle
    // spans about 166 ticks.
    lv_anim_set_values(&a, 255, 0);
    lv_anim_set_duration(&a, 666);
    lv_anim_set_playback_duration(&a, 666);
    lv_anim_set_path_cb(&a, lv_anim_path_ease_in_out);
    lv_anim_set_repeat_count(&a, LV_ANIM_REPEAT_INFINITE);
    lv_anim_start(&a);
}

// Builds both displays once, in an order that matters: lv_init before any other LVGL call, the
// tick source before timers run, and the icon before build_back points images at it.
struct Scenes {
    Screen back;
    Screen front;
    Scenes() {
        lv_init();
        lv_tick_set_cb([] { return bench_ms; });
        make_icon();
        make_display(back, 160, 80, LV_COLOR_FORMAT_L8);
        make_display(front, 72, 16, LV_COLOR_FORMAT_RGB888);
        build_back(back);
        build_front(front);
        // The first refresh of each screen happens here, outside any timed loop.
        redraw(back);
        redraw(front);
    }
    // One full frame: the animation and refresh timers run one render tick
    // with the whole display invalid.
    static void redraw(Screen& s) {
        // Invalidating the whole active screen makes lv_refr_now redraw every pixel of this
        // display alone, and bench_ms does not move, so the front animation stays still.
        lv_obj_invalidate(lv_display_get_screen_active(s.disp));
        lv_refr_now(s.disp);
    }
    void tick() {
        // 8 ms is the frame period at 125 frames per second.
        bench_ms += 8;
        // Forcing the front screen invalid makes every call a full front redraw, not only the
        // dot's area.
        lv_obj_invalidate(lv_display_get_screen_active(front.disp));
        // Runs the timers that are due, among them the animation and each display's refresh, so
        // every display with invalid areas is drawn.
        lv_timer_handler();
    }
};

Scenes& scenes() {
    // Built on first use and shared by every benchmark; the displays built later call scenes()
    // first so that lv_init has run.
    static Scenes s;
    return s;
}

// Runs `frame` for every iteration and reports the share of one core (in
// percent, from the thread's CPU time) that 125 such frames a second take.
template <typename Frame>
void measure(benchmark::State& state, Frame&& frame) {
    timespec start{};
    // Thread CPU time, not wall time, so time spent descheduled or in other threads is not
    // counted.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for(auto _ : state)
        frame();
    timespec end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    double seconds =
        static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9;
    double per_frame = state.iterations() ? seconds / static_cast<double>(state.iterations()) : 0.0;
    // Example: 0.2 ms per frame gives 0.0002 x 125 x 100 = 2.5 percent. With zero iterations the
    // counter is 0 instead of a division by zero.
    state.counters["core_pct_at_125fps"] = per_frame * 125.0 * 100.0;
}

void BM_LvglBackFullRedraw(benchmark::State& state) {
    Scenes& s = scenes();
    measure(state, [&] { Scenes::redraw(s.back); });
    benchmark::DoNotOptimize(s.back.sink.data());
}
BENCHMARK(BM_LvglBackFullRedraw);

void BM_LvglFrontAnimatedFullRedraw(benchmark::State& state) {
    Scenes& s = scenes();
    measure(state, [&] { s.tick(); });
    benchmark::DoNotOptimize(s.front.sink.data());
}
BENCHMARK(BM_LvglFrontAnimatedFullRedraw);

void BM_LvglBothDisplaysFrame(benchmark::State& state) {
    Scenes& s = scenes();
    measure(state, [&] {
        // Invalidating the back screen before tick() makes one timer pass redraw both displays.
        lv_obj_invalidate(lv_display_get_screen_active(s.back.disp));
        s.tick();
    });
}
BENCHMARK(BM_LvglBothDisplaysFrame);

// A wrapped paragraph of 200 characters in one label on its own back display
// (160 x 80 L8): what glyph drawing costs, nearly all of the frame.
constexpr char kParagraph[] =
    "Volume 75%. Bluetooth pairing with the speaker in the living room finished; the firmware "
    "update 2.4.1 is ready to install tonight. Press and hold the knob for three seconds to "
    "open the menu again now.";
// sizeof counts the terminating null, so the text itself is exactly 200 characters.
static_assert(sizeof(kParagraph) - 1 == 200);

void BM_LvglBackParagraphFullRedraw(benchmark::State& state) {
    scenes();  // the library and its tick source
    static Screen s;
    // The benchmark function can run more than once; the static Screen and this check build its
    // display and label only on the first run.
    if(s.disp == nullptr) {
        make_display(s, 160, 80, LV_COLOR_FORMAT_L8);
        lv_obj_t* label = lv_label_create(lv_display_get_screen_active(s.disp));
        // A width of 160 makes the label wrap the paragraph over several lines.
        lv_obj_set_width(label, 160);
        lv_obj_set_style_text_font(label, &lv_font_ark_regular_10, 0);
        // The static setter keeps a pointer to kParagraph instead of copying it, which holds
        // because the array has static storage.
        lv_label_set_text_static(label, kParagraph);
        Scenes::redraw(s);
    }
    measure(state, [&] { Scenes::redraw(s); });
    benchmark::DoNotOptimize(s.sink.data());
}
BENCHMARK(BM_LvglBackParagraphFullRedraw);

// Twenty 16 x 16 icons on a back display of their own, 4 rows of 5: soft
// edged ARGB8888 discs, or one-bit icons recoloured like the list's.
struct IconScreen {
    Screen screen;
    std::vector<uint8_t> data;
    // Points into data once build_icons fills it, so data must not grow or be reassigned
    // afterwards.
    lv_image_dsc_t dsc{};
};

void build_icons(IconScreen& s, lv_color_format_t cf) {
    scenes();  // starts the library
    make_display(s.screen, 160, 80, LV_COLOR_FORMAT_L8);
    if(cf == LV_COLOR_FORMAT_ARGB8888) {
        for(int y = 0; y < 16; y++) {
            for(int x = 0; x < 16; x++) {
                // d2 is four times the squared distance to the centre (7.5, 7.5): under 150
                // opaque, over 260 transparent, linear between. For x = 7, y = 0: d2 = 1 + 225 =
                // 226, alpha = 34 * 255 / 110 = 78.
                int d2 = (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15);
                int alpha = d2 < 150 ? 255 : d2 > 260 ? 0 : (260 - d2) * 255 / 110;
                // Four bytes per pixel with alpha last; the colour bytes change with x and y.
                s.data.insert(s.data.end(),
                              {static_cast<uint8_t>(x * 16), 0x80, static_cast<uint8_t>(y * 16),
                               static_cast<uint8_t>(alpha)});
            }
        }
    } else {
        s.data = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
        for(int y = 0; y < 16; y++) {
            // Each row sets both edge columns (0x8001), the two centre columns (0x0180) and one
            // pixel on each diagonal; for y = 0 the diagonal bits fall on the edges, giving
            // 0x8181.
            uint16_t row = static_cast<uint16_t>(0x8001 | (0x8000 >> y) | (1 << y) | 0x0180);
            s.data.insert(s.data.end(),
                          {static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(row)});
        }
    }
    s.dsc.header = {LV_IMAGE_HEADER_MAGIC, cf, 0, 16, 16, lv_draw_buf_width_to_stride(16, cf), 0};
    s.dsc.data_size = static_cast<uint32_t>(s.data.size());
    s.dsc.data = s.data.data();
    lv_obj_t* scr = lv_display_get_screen_active(s.screen.disp);
    for(int i = 0; i < 20; i++) {
        lv_obj_t* img = lv_image_create(scr);
        lv_image_set_src(img, &s.dsc);
        // Five columns 32 apart and four rows 20 apart; the last icon, i = 19, sits at (136, 62)
        // and ends at (152, 78), inside 160 x 80.
        lv_obj_set_pos(img, 8 + (i % 5) * 32, 2 + (i / 5) * 20);
        if(cf != LV_COLOR_FORMAT_ARGB8888) {
            lv_obj_set_style_image_recolor(img, lv_color_hex(0x20A0FF), 0);
            lv_obj_set_style_image_recolor_opa(img, LV_OPA_COVER, 0);
        }
    }
    Scenes::redraw(s.screen);
}

void icons_redraw(benchmark::State& state, lv_color_format_t cf) {
    static IconScreen argb;
    static IconScreen i1;
    // One static screen per colour format, each built on its first use.
    IconScreen& s = cf == LV_COLOR_FORMAT_ARGB8888 ? argb : i1;
    if(s.screen.disp == nullptr) build_icons(s, cf);
    measure(state, [&] { Scenes::redraw(s.screen); });
    benchmark::DoNotOptimize(s.screen.sink.data());
}

void BM_LvglBackArgbIconsFullRedraw(benchmark::State& state) {
    icons_redraw(state, LV_COLOR_FORMAT_ARGB8888);
}
BENCHMARK(BM_LvglBackArgbIconsFullRedraw);

void BM_LvglBackRecolouredI1IconsFullRedraw(benchmark::State& state) {
    icons_redraw(state, LV_COLOR_FORMAT_I1);
}
BENCHMARK(BM_LvglBackRecolouredI1IconsFullRedraw);

void memset_and_copy(benchmark::State& state, size_t size) {
    std::vector<uint8_t> frame(size);
    std::vector<uint8_t> sink(size);
    uint8_t v = 0;
    for(auto _ : state) {
        // Changing the fill value each pass, together with the memory clobber, stops the compiler
        // from dropping or merging the memset before the copy.
        std::memset(frame.data(), v++, size);
        benchmark::ClobberMemory();
        std::memcpy(sink.data(), frame.data(), size);
        benchmark::DoNotOptimize(sink.data());
    }
}

void BM_BackMemsetAndCopy(benchmark::State& state) {
    // 160 x 80 pixels of one byte, the back buffer's size; the front uses 72 x 16 pixels of three
    // bytes.
    memset_and_copy(state, 160 * 80);
}
BENCHMARK(BM_BackMemsetAndCopy);

void BM_FrontMemsetAndCopy(benchmark::State& state) {
    memset_and_copy(state, 72 * 16 * 3);
}
BENCHMARK(BM_FrontMemsetAndCopy);

constexpr const char* kGroup =
    "LVGL full redraws against memset and copy of the same frame buffer:";
// Each ratio sets an LVGL redraw against the memset and copy of a buffer of the same size.
ORVO_BENCH_RATIO(kGroup,
                 "back 160x80 L8, list of five with icons",
                 BM_LvglBackFullRedraw,
                 BM_BackMemsetAndCopy);
ORVO_BENCH_RATIO(kGroup,
                 "back 160x80 L8, wrapped paragraph of 200 characters",
                 BM_LvglBackParagraphFullRedraw,
                 BM_BackMemsetAndCopy);
ORVO_BENCH_RATIO(kGroup,
                 "front 72x16 RGB888 with an animation",
                 BM_LvglFrontAnimatedFullRedraw,
                 BM_FrontMemsetAndCopy);
ORVO_BENCH_RATIO(kGroup,
                 "back 160x80 L8, 20 ARGB8888 icons of 16x16",
                 BM_LvglBackArgbIconsFullRedraw,
                 BM_BackMemsetAndCopy);
ORVO_BENCH_RATIO(kGroup,
                 "back 160x80 L8, 20 one-bit icons of 16x16 recoloured",
                 BM_LvglBackRecolouredI1IconsFullRedraw,
                 BM_BackMemsetAndCopy);

}  // namespace
