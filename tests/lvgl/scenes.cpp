/*
 * Builds small LVGL scenes that are rendered into golden images, plus the two themes some of them
 * use. scenes() lists each scene's name, display size and build function. render_scene creates a
 * Display of that size and runs the build function with a fresh temporary folder for any files the
 * scene writes. It then refreshes once, captures the frame and frees the themes. The themes'
 * styles live in one static Themes, are initialised on the first front_theme or back_theme call
 * and are reset after each render, so every render starts from newly built styles. item_class and
 * item_create make the focusable rows that the themes style by class.
 */
#include "scenes.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "lvgl_fonts.h"
#include "temp_dir.h"

namespace lvtest {
namespace {

// Each theme fills only some of these. The front theme leaves inverted and list empty, and the
// back theme leaves focused empty. Empty styles are still initialised, so adding or resetting them
// is harmless.
struct ThemeStyles {
    lv_style_t screen, normal, focused, inverted, scrollbar, list, item;
};

// The styles are kept in static storage because objects hold pointers to the styles added to them.
// ready makes initialisation run once until free_themes clears it.
struct Themes {
    lv_theme_t front{};
    lv_theme_t back{};
    ThemeStyles f{};
    ThemeStyles b{};
    bool ready = false;
};

// One function-local instance, shared by the theme getters, both apply callbacks and free_themes.
Themes& themes() {
    static Themes t;
    return t;
}

void init_styles(ThemeStyles& s) {
    for(lv_style_t* st :
        {&s.screen, &s.normal, &s.focused, &s.inverted, &s.scrollbar, &s.list, &s.item}) {
        lv_style_init(st);
    }
}

void reset_styles(ThemeStyles& s) {
    for(lv_style_t* st :
        {&s.screen, &s.normal, &s.focused, &s.inverted, &s.scrollbar, &s.list, &s.item}) {
        lv_style_reset(st);
    }
}

// Plain objects get only the scroll bar.
void apply_common(const ThemeStyles& s, lv_obj_t* obj) {
    // Only screens have no parent; they get the black background, the normal text style and the
    // scroll bar.
    if(lv_obj_get_parent(obj) == nullptr) {
        lv_obj_add_style(obj, &s.screen, 0);
        lv_obj_add_style(obj, &s.normal, 0);
        lv_obj_add_style(obj, &s.scrollbar, LV_PART_SCROLLBAR);
    } else if(lv_obj_check_type(obj, &lv_obj_class)) {
        lv_obj_add_style(obj, &s.scrollbar, LV_PART_SCROLLBAR);
    }
}

void front_apply(lv_theme_t*, lv_obj_t* obj) {
    const ThemeStyles& s = themes().f;
    apply_common(s, obj);
    // The front theme marks the focused item only by its text turning white.
    if(lv_obj_check_type(obj, &item_class)) {
        lv_obj_add_style(obj, &s.normal, 0);
        lv_obj_add_style(obj, &s.item, 0);
        lv_obj_add_style(obj, &s.focused, LV_STATE_FOCUSED);
    }
}

void back_apply(lv_theme_t*, lv_obj_t* obj) {
    const ThemeStyles& s = themes().b;
    apply_common(s, obj);
    // The back theme marks the focused item by inverting it: white background, black text, and
    // images recoloured fully black.
    if(lv_obj_check_type(obj, &item_class)) {
        lv_obj_add_style(obj, &s.normal, 0);
        lv_obj_add_style(obj, &s.item, 0);
        lv_obj_add_style(obj, &s.inverted, LV_STATE_FOCUSED);
    }
}

void ensure_themes() {
    Themes& t = themes();
    if(t.ready) return;
    // Set before the styles are built; nothing below can return early.
    t.ready = true;
    init_styles(t.f);
    lv_style_set_bg_color(&t.f.screen, lv_color_black());
    lv_style_set_bg_opa(&t.f.screen, LV_OPA_COVER);
    lv_style_set_text_color(&t.f.normal, lv_color_hex(0x666666));
    lv_style_set_text_opa(&t.f.normal, LV_OPA_COVER);
    lv_style_set_text_font(&t.f.normal, &lv_font_tiny5_8);
    lv_style_set_text_color(&t.f.focused, lv_color_white());
    lv_style_set_bg_color(&t.f.scrollbar, lv_color_white());
    lv_style_set_bg_opa(&t.f.scrollbar, LV_OPA_COVER);
    // A zero width scroll bar draws nothing in the front theme; the back theme's bar is 3 pixels
    // wide.
    lv_style_set_width(&t.f.scrollbar, 0);
    lv_style_set_pad_all(&t.f.item, 0);
    t.front.apply_cb = front_apply;
    t.front.font_small = &lv_font_tiny_6;
    t.front.font_normal = &lv_font_tiny5_8;
    t.front.font_large = &lv_font_ark_numerals_regular_10;

    init_styles(t.b);
    lv_style_set_bg_color(&t.b.screen, lv_color_black());
    lv_style_set_bg_opa(&t.b.screen, LV_OPA_COVER);
    lv_style_set_text_color(&t.b.normal, lv_color_hex(0xAAAAAA));
    lv_style_set_text_opa(&t.b.normal, LV_OPA_COVER);
    lv_style_set_text_font(&t.b.normal, &lv_font_cubic_12);
    lv_style_set_bg_color(&t.b.inverted, lv_color_white());
    lv_style_set_bg_opa(&t.b.inverted, LV_OPA_COVER);
    lv_style_set_text_color(&t.b.inverted, lv_color_black());
    lv_style_set_image_recolor(&t.b.inverted, lv_color_black());
    lv_style_set_image_recolor_opa(&t.b.inverted, LV_OPA_COVER);
    lv_style_set_bg_color(&t.b.scrollbar, lv_color_white());
    lv_style_set_bg_opa(&t.b.scrollbar, LV_OPA_COVER);
    lv_style_set_width(&t.b.scrollbar, 3);
    // Neither apply callback adds the list style. Only builders that add it explicitly get 2
    // pixels left and top, 8 on the right and 2 between rows.
    lv_style_set_pad_left(&t.b.list, 2);
    lv_style_set_pad_top(&t.b.list, 2);
    lv_style_set_pad_right(&t.b.list, 8);
    lv_style_set_pad_row(&t.b.list, 2);
    lv_style_set_pad_hor(&t.b.item, 4);
    lv_style_set_pad_top(&t.b.item, 4);
    lv_style_set_pad_bottom(&t.b.item, 3);
    lv_style_set_radius(&t.b.item, 4);
    t.back.apply_cb = back_apply;
    t.back.font_small = &lv_font_tiny5_8;
    t.back.font_normal = &lv_font_cubic_12;
    t.back.font_large = &lv_font_cubic_12;
}

// Items never scroll their own content, and focusing one scrolls its parent so it comes into view.
void item_constructor(const lv_obj_class_t*, lv_obj_t* obj) {
    lv_obj_remove_flag(obj, LV_OBJ_FLAG_SCROLLABLE);
    lv_obj_add_flag(obj, LV_OBJ_FLAG_SCROLL_ON_FOCUS);
}

// The group lives as long as the list: deleting it takes the focus away.
void keep_group_with(lv_obj_t* list, lv_group_t* group) {
    // The group arrives as user data and is deleted when the list gets LV_EVENT_DELETE, so the
    // group never outlives the objects it holds.
    lv_obj_add_event_cb(
        list,
        [](lv_event_t* e) { lv_group_delete(static_cast<lv_group_t*>(lv_event_get_user_data(e))); },
        LV_EVENT_DELETE, group);
}

lv_obj_t* screen_of(lv_display_t* disp) {
    return lv_display_get_screen_active(disp);
}

void black_screen(lv_display_t* disp) {
    lv_obj_set_style_bg_color(screen_of(disp), lv_color_black(), 0);
    lv_obj_set_style_bg_opa(screen_of(disp), LV_OPA_COVER, 0);
}

// Text in each of the nine fonts.
void build_fonts(lv_display_t* disp, const std::string&) {
    // Labels inherit the white text colour from the column, so only the font changes from row to
    // row.
    black_screen(disp);
    lv_obj_t* col = lv_obj_create(screen_of(disp));
    lv_obj_remove_style_all(col);
    lv_obj_set_size(col, LV_PCT(100), LV_PCT(100));
    lv_obj_set_flex_flow(col, LV_FLEX_FLOW_COLUMN);
    lv_obj_set_style_pad_all(col, 1, 0);
    lv_obj_set_style_pad_row(col, 1, 0);
    lv_obj_set_style_text_color(col, lv_color_white(), 0);
    struct Sample {
        const lv_font_t* font;
        const char* text;
    };
    // Some texts hold UTF-8 sequences beyond ASCII to show each font's symbol glyphs.
    const Sample samples[] = {
        {&lv_font_tiny_6, "tiny_6 The quick fox 0123"},
        {&lv_font_tiny5_8,
         "tiny5_8 Hello Qg \xE2\x88\x9E \xE2\x97\x83\xE2\x96\xB9 \xE2\x96\xB8\xE2\x97\x82"},
        {&lv_font_cubic_12, "cubic_12 Abc jpq \xE2\x88\x9E"},
        {&lv_font_ark_regular_10,
         "ark_10 Menu \xE2\x96\xB6\xE2\x96\xB7\xE2\x96\xBC\xE2\x97\x80\xE2\x97\x83"},
        {&lv_font_ark_regular_20, "Ark20 \xE2\x96\xB6\xE2\x96\xBD"},
        {&lv_font_ark_numerals_regular_10, "24:59 1h 5m"},
        {&lv_font_ark_numerals_condensed_10, "10:00:59"},
        {&lv_font_ark_numerals_small_10, "12:34"},
        {&lv_font_somybmp_7, "3/10"},
    };
    for(const Sample& s : samples) {
        lv_obj_t* label = lv_label_create(col);
        lv_obj_set_style_text_font(label, s.font, 0);
        lv_label_set_text(label, s.text);
    }
}

// A flex column with paddings and a focused item, in a theme.
void build_flex(lv_display_t* disp, lv_theme_t* theme, bool back) {
    // The theme is set before any object is created because it styles objects as they are created.
    lv_display_set_theme(disp, theme);
    lv_obj_t* list = lv_obj_create(screen_of(disp));
    // The back theme's list spacing comes from its list style; the front list sets 1 pixel padding
    // and row gaps directly.
    if(back) lv_obj_add_style(list, &themes().b.list, 0);
    lv_obj_set_size(list, LV_PCT(100), LV_PCT(100));
    lv_obj_set_flex_flow(list, LV_FLEX_FLOW_COLUMN);
    if(!back) {
        lv_obj_set_style_pad_all(list, 1, 0);
        lv_obj_set_style_pad_row(list, 1, 0);
    }
    lv_group_t* group = lv_group_create();
    // With wrap off, extra focus_next calls stop at the last item instead of going back to the
    // first.
    lv_group_set_wrap(group, false);
    for(const char* text : {"SOUND", "BRIGHTNESS", "APPS DEBUG"})
        lv_group_add_obj(group, item_create(list, text));
    // The first item added to a group takes the focus, so one step forward focuses BRIGHTNESS.
    lv_group_focus_next(group);
    keep_group_with(list, group);
}

void build_flex_front(lv_display_t* disp, const std::string&) {
    build_flex(disp, front_theme(), false);
}

void build_flex_back(lv_display_t* disp, const std::string&) {
    build_flex(disp, back_theme(), true);
}

// A list scrolled so that the focused item snaps to the centre, with its
// scroll bar.
void build_list_snap(lv_display_t* disp, const std::string&) {
    lv_display_set_theme(disp, back_theme());
    lv_obj_t* list = lv_obj_create(screen_of(disp));
    lv_obj_add_style(list, &themes().b.list, 0);
    lv_obj_set_size(list, LV_PCT(100), LV_PCT(100));
    lv_obj_set_flex_flow(list, LV_FLEX_FLOW_COLUMN);
    // Snapping centres an item vertically when scrolling stops, and the mode keeps the scroll bar
    // always visible.
    lv_obj_set_scroll_snap_y(list, LV_SCROLL_SNAP_CENTER);
    lv_obj_set_scrollbar_mode(list, LV_SCROLLBAR_MODE_ON);
    lv_group_t* group = lv_group_create();
    lv_group_set_wrap(group, false);
    char text[16];
    for(int i = 0; i < 8; i++) {
        std::snprintf(text, sizeof(text), "ITEM %d", i + 1);
        lv_group_add_obj(group, item_create(list, text));
    }
    // Four steps from the first item focus ITEM 5.
    for(int i = 0; i < 4; i++)
        lv_group_focus_next(group);
    // Focusing scrolls with an animation; the picture shows where it ends.
    lv_obj_scroll_to_view(lv_group_get_focused(group), LV_ANIM_OFF);
    keep_group_with(list, group);
}

// With a stride of 2, each row's 9 one-bit pixels are padded to 2 bytes, so the 9 rows follow the
// palette as 18 bytes.
const uint8_t kPlaceholder[] = {
    // palette: transparent, magenta
    0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0xA2,
    0x80, 0x94, 0x80, 0x88, 0x80, 0x94, 0x80, 0xA2, 0x80, 0x80, 0x80, 0xFF, 0x80,
};

// The descriptor points at the static table, so every copy returned stays valid.
lv_image_dsc_t placeholder_dsc() {
    lv_image_dsc_t dsc{};
    dsc.header.magic = LV_IMAGE_HEADER_MAGIC;
    dsc.header.cf = LV_COLOR_FORMAT_I1;
    dsc.header.w = 9;
    dsc.header.h = 9;
    dsc.header.stride = 2;
    dsc.data_size = sizeof(kPlaceholder);
    dsc.data = kPlaceholder;
    return dsc;
}

// Pictures from ".bin" files, a PNG and a descriptor, with opacity and
// recolouring.
void build_images(lv_display_t* disp, const std::string& assets) {
    lv_obj_set_style_bg_color(screen_of(disp), lv_color_hex(0x203040), 0);
    lv_obj_set_style_bg_opa(screen_of(disp), LV_OPA_COVER, 0);
    std::vector<uint8_t> gradient;
    // RGB888 bytes are stored blue, green, red. Blue therefore grows down the rows from 0 to 220,
    // green grows across from 0 to 240, and red falls across from 255 to 15.
    for(int y = 0; y < 12; y++) {
        for(int x = 0; x < 16; x++)
            gradient.insert(gradient.end(),
                            {uint8_t(y * 20), uint8_t(x * 16), uint8_t(255 - x * 16)});
    }
    std::vector<uint8_t> disc;
    for(int y = 0; y < 12; y++) {
        for(int x = 0; x < 12; x++) {
            // Distance from the centre at (5.5, 5.5): fully opaque within 4.5, alpha 120 out to 6,
            // and transparent beyond, giving a soft edge.
            double d = std::hypot(x - 5.5, y - 5.5);
            auto a = static_cast<uint8_t>(d < 4.5 ? 255 : d < 6 ? 120 : 0);
            disc.insert(disc.end(), {40, 220, 255, a});
        }
    }
    // The files are written into the temporary folder before any image object refers to them. The
    // results are not checked, so a failed write only shows as a missing picture.
    write_bin(assets + "/gradient.bin", LV_COLOR_FORMAT_RGB888, 16, 12, gradient);
    write_bin(assets + "/disc.bin", LV_COLOR_FORMAT_ARGB8888, 12, 12, disc);
    Image png;
    png.w = 10;
    png.h = 10;
    png.cf = LV_COLOR_FORMAT_RGB888;
    // Across each row the first byte steps by 25 from 0 to 225, and down the rows the third byte
    // does the same; the middle byte stays 200.
    for(int i = 0; i < 100; i++)
        png.pixels.insert(png.pixels.end(), {uint8_t((i % 10) * 25), 200, uint8_t((i / 10) * 25)});
    write_png(assets + "/square.png", png);

    struct Placement {
        std::string src;
        int32_t x;
        int32_t y;
        lv_opa_t opa;
        lv_opa_t recolor_opa;
    };
    const Placement items[] = {
        {assets + "/gradient.bin", 2, 2, LV_OPA_COVER, 0},
        {assets + "/gradient.bin", 20, 2, LV_OPA_50, 0},
        {assets + "/gradient.bin", 38, 2, LV_OPA_COVER, LV_OPA_70},
        {assets + "/disc.bin", 56, 2, LV_OPA_COVER, 0},
        {assets + "/disc.bin", 70, 2, LV_OPA_COVER, LV_OPA_COVER},
        {assets + "/square.png", 2, 18, LV_OPA_COVER, 0},
        {assets + "/square.png", 14, 18, LV_OPA_40, 0},
    };
    // The red-orange recolour is set on every image but shows only where recolor_opa is above
    // zero.
    for(const Placement& p : items) {
        lv_obj_t* img = lv_image_create(screen_of(disp));
        lv_image_set_src(img, p.src.c_str());
        lv_obj_set_pos(img, p.x, p.y);
        lv_obj_set_style_image_opa(img, p.opa, 0);
        lv_obj_set_style_image_recolor(img, lv_color_hex(0xFF2000), 0);
        lv_obj_set_style_image_recolor_opa(img, p.recolor_opa, 0);
    }
    // Static, because the image objects keep a pointer to the descriptor after this function
    // returns.
    static lv_image_dsc_t dsc = placeholder_dsc();
    lv_obj_t* img = lv_image_create(screen_of(disp));
    lv_image_set_src(img, &dsc);
    lv_obj_set_pos(img, 28, 18);
    lv_obj_t* half = lv_image_create(screen_of(disp));
    lv_image_set_src(half, &dsc);
    lv_obj_set_pos(half, 40, 18);
    lv_obj_set_style_image_opa(half, LV_OPA_50, 0);
}

// Removing all styles first leaves only the position, size, radius and fill given here.
lv_obj_t* rect(lv_obj_t* parent,
               int32_t x,
               int32_t y,
               int32_t w,
               int32_t h,
               int32_t radius,
               uint32_t color,
               lv_opa_t opa) {
    lv_obj_t* r = lv_obj_create(parent);
    lv_obj_remove_style_all(r);
    lv_obj_set_pos(r, x, y);
    lv_obj_set_size(r, w, h);
    lv_obj_set_style_radius(r, radius, 0);
    lv_obj_set_style_bg_color(r, lv_color_hex(color), 0);
    lv_obj_set_style_bg_opa(r, opa, 0);
    return r;
}

// Rounded rectangles cut by the display's edges and by a parent.
void build_rounded_edges(lv_display_t* disp, const std::string&) {
    black_screen(disp);
    lv_obj_t* scr = screen_of(disp);
    // Negative coordinates and the green circle at (52, 28) push shapes past the display's edges,
    // so their rounded corners are cut.
    rect(scr, -6, -4, 20, 14, 6, 0xE04040, LV_OPA_COVER);
    rect(scr, 52, 28, 20, 20, LV_RADIUS_CIRCLE, 0x40E040, LV_OPA_COVER);
    rect(scr, 18, 4, 24, 16, 5, 0x4060FF, LV_OPA_COVER);
    rect(scr, 30, 12, 24, 16, 8, 0xFFFF00, LV_OPA_50);
    // Children of this square-cornered parent at negative or overhanging offsets are clipped by
    // its bounds.
    lv_obj_t* clip = rect(scr, 4, 24, 28, 12, 0, 0x303030, LV_OPA_COVER);
    rect(clip, -5, 3, 16, 16, 4, 0xFF80FF, LV_OPA_COVER);
    rect(clip, 20, -3, 16, 10, 3, 0x80FFFF, LV_OPA_COVER);
    lv_obj_t* rounded_clip = rect(scr, 44, 2, 18, 18, 6, 0x808080, LV_OPA_COVER);
    // With clip_corner on, the orange half-height child is also cut by the parent's 6 pixel
    // rounded corners.
    lv_obj_set_style_clip_corner(rounded_clip, true, 0);
    rect(rounded_clip, 0, 0, 18, 9, 0, 0xFF8000, LV_OPA_COVER);
}

// A canvas with a filled background, single pixels and a queued rectangle.
void build_canvas(lv_display_t* disp, const std::string&) {
    black_screen(disp);
    // The canvas does not take ownership of the buffer, so the delete event below destroys it with
    // the canvas.
    lv_draw_buf_t* buf = lv_draw_buf_create(40, 16, LV_COLOR_FORMAT_RGB888, 0);
    lv_obj_t* canvas = lv_canvas_create(screen_of(disp));
    lv_canvas_set_draw_buf(canvas, buf);
    lv_obj_add_event_cb(
        canvas,
        [](lv_event_t* e) {
            lv_draw_buf_destroy(static_cast<lv_draw_buf_t*>(lv_event_get_user_data(e)));
        },
        LV_EVENT_DELETE, buf);
    lv_obj_set_pos(canvas, 4, 4);
    lv_canvas_fill_bg(canvas, lv_color_hex(0x102060), LV_OPA_COVER);
    // Sixteen single pixels on a diagonal rising two columns per row, from (0, 0) to (30, 15).
    for(int i = 0; i < 16; i++)
        lv_canvas_set_px(canvas, i * 2, i, lv_color_hex(0xFFFFFF), LV_OPA_COVER);
    lv_layer_t layer;
    // Rectangles drawn into the layer appear on the canvas only after lv_canvas_finish_layer.
    lv_canvas_init_layer(canvas, &layer);
    lv_draw_rect_dsc_t dsc;
    lv_draw_rect_dsc_init(&dsc);
    dsc.bg_color = lv_color_hex(0x00C060);
    dsc.border_color = lv_color_hex(0xFFD000);
    dsc.border_width = 1;
    lv_area_t area{20, 3, 35, 12};
    lv_draw_rect(&layer, &dsc, &area);
    // The second rectangle is a border only, and starts at negative coordinates, so the canvas
    // edge cuts it.
    dsc.bg_opa = LV_OPA_TRANSP;
    dsc.border_width = 2;
    dsc.border_color = lv_color_hex(0xFF3030);
    area = {-3, -3, 8, 6};
    lv_draw_rect(&layer, &dsc, &area);
    lv_canvas_finish_layer(canvas, &layer);
}

}  // namespace

// Built on lv_obj_class with item_constructor; width 100% of the parent, height fitted to content,
// not editable and not added to a default group.
const lv_obj_class_t item_class = {
    &lv_obj_class,
    item_constructor,
    nullptr,
    nullptr,
    nullptr,
    "item",
    LV_PCT(100),
    LV_SIZE_CONTENT,
    LV_OBJ_CLASS_EDITABLE_FALSE,
    LV_OBJ_CLASS_GROUP_DEF_FALSE,
    sizeof(lv_obj_t),
    0,
};

// The object is allocated first and then initialised, which runs item_constructor and the
// display's theme. The label child holds the text.
lv_obj_t* item_create(lv_obj_t* parent, const char* text) {
    lv_obj_t* item = lv_obj_class_create_obj(&item_class, parent);
    lv_obj_class_init_obj(item);
    lv_obj_t* label = lv_label_create(item);
    lv_label_set_text(label, text);
    return item;
}

lv_theme_t* front_theme() {
    ensure_themes();
    return &themes().front;
}

lv_theme_t* back_theme() {
    ensure_themes();
    return &themes().back;
}

// Resetting frees the style contents and clearing ready makes the next theme getter build them
// again. No objects may still use these styles.
void free_themes() {
    Themes& t = themes();
    if(!t.ready) return;
    reset_styles(t.f);
    reset_styles(t.b);
    t.ready = false;
}

// The 12 byte header holds the magic, the colour format, two zero flag bytes, width, height and
// stride as little-endian 16-bit values, and two zero bytes. Dimensions are cut to 16 bits.
bool write_bin(const std::string& path,
               lv_color_format_t cf,
               int32_t w,
               int32_t h,
               const std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if(f == nullptr) return false;
    uint32_t stride = lv_draw_buf_width_to_stride(static_cast<uint32_t>(w), cf);
    uint8_t header[12] = {LV_IMAGE_HEADER_MAGIC,
                          static_cast<uint8_t>(cf),
                          0,
                          0,
                          static_cast<uint8_t>(w),
                          static_cast<uint8_t>(w >> 8),
                          static_cast<uint8_t>(h),
                          static_cast<uint8_t>(h >> 8),
                          static_cast<uint8_t>(stride),
                          static_cast<uint8_t>(stride >> 8),
                          0,
                          0};
    // The second write runs only if the first wrote everything. The file is closed either way, and
    // a short write of either part returns false.
    bool ok = std::fwrite(header, 1, sizeof(header), f) == sizeof(header) &&
              std::fwrite(data.data(), 1, data.size(), f) == data.size();
    std::fclose(f);
    return ok;
}

const std::vector<Scene>& scenes() {
    // Each entry gives a name, the display width and height in pixels, and the build function.
    static const std::vector<Scene> list = {
        {"fonts", 160, 100, build_fonts},        {"flex_front", 72, 24, build_flex_front},
        {"flex_back", 160, 80, build_flex_back}, {"list_snap", 160, 80, build_list_snap},
        {"images", 88, 32, build_images},        {"rounded_edges", 64, 40, build_rounded_edges},
        {"canvas", 48, 24, build_canvas},
    };
    return list;
}

std::string golden_name(const Scene& scene, lv_color_format_t cf) {
    // For example, "fonts" becomes "fonts_l8" for L8 and "fonts_rgb888" for every other format.
    return std::string(scene.name) + (cf == LV_COLOR_FORMAT_L8 ? "_l8" : "_rgb888");
}

Image render_scene(const Scene& scene, lv_color_format_t cf) {
    // The folder outlives the refresh below, so files a scene writes still exist when its images
    // are drawn.
    test::TempDir assets;
    Image image;
    {
        // The inner scope destroys the display, and with it every object, before free_themes
        // resets the styles those objects used.
        Display d(scene.w, scene.h, cf);
        scene.build(d.disp, assets.path().string());
        lv_refr_now(d.disp);
        image = frame_of(d);
    }
    free_themes();
    return image;
}

}  // namespace lvtest
