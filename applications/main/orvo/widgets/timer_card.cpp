/*
 * Builds the back display's timer card as an LVGL widget class. The constructor stacks three
 * children in a centred column: a header row, a box holding a mirror of the front display, and a
 * time row. The mirror is an LVGL image whose descriptor points directly at the front display's
 * frame buffer. A refresh-ready callback on the front display invalidates that image on every
 * second refresh, so the back redraws from the buffer. The constructor opens the GUI record and
 * registers the callback, and the destructor undoes both; the show and set calls only change
 * opacity and text.
 */
#include "timer_card.h"

#include <initializer_list>

#include "main/orvo/orvo_presets.h"
#include "services/gui/gui.h"
#include "services/gui/modules/flex_layout.h"
#include "tovi/core/check.h"
#include "tovi/core/record.h"

namespace {

constexpr const char* kLeftPath = ORVO_ASSETS_PATH "images/active_indicator_left_28x7.bin";
constexpr const char* kRightPath = ORVO_ASSETS_PATH "images/active_indicator_right_28x7.bin";
constexpr uint32_t kFrontWidth = 72;
constexpr uint32_t kFrontHeight = 16;
// RGB888 uses three bytes per pixel, so a row is 72 * 3 = 216 bytes and the whole frame is 216 *
// 16 = 3456 bytes.
constexpr uint32_t kFrontStride = kFrontWidth * 3;
// 144 x 32 is the front's 72 x 16 at twice the size, so the image object is sized to fit the
// scaled frame exactly.
constexpr int32_t kMirrorWidth = 144;
constexpr int32_t kMirrorHeight = 32;
// LVGL treats a scale of 256 as 1x, so 512 is exactly 2x across.
constexpr uint32_t kScaleX = 512;
// A hair over 2: the last row reaches the image's bottom edge.
constexpr uint32_t kScaleY = 513;

// The cast relies on the lv_obj_t inside base sitting at the start of TimerCard, so the object
// LVGL passes in is also the card.
TimerCard* as_card(lv_obj_t* obj) {
    return reinterpret_cast<TimerCard*>(obj);
}

// A null font keeps the theme's font, as used for the timer digits.
Label* black_label(Widget* parent, const lv_font_t* font) {
    Label* label = label_alloc(parent);
    lv_obj_set_size(&label->base.obj, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    lv_obj_set_style_text_color(&label->base.obj, lv_color_black(), LV_PART_MAIN);
    if(font) lv_obj_set_style_text_font(&label->base.obj, font, LV_PART_MAIN);
    return label;
}

Image* image(Widget* parent, const char* path) {
    Image* img = image_alloc(parent);
    lv_obj_set_size(&img->base.obj, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    image_set_source(img, path);
    return img;
}

// The cross value sets both the item and track alignment of the content-sized row.
FlexLayout* content_row(Widget* parent, int32_t spacing, FlexLayoutAlign cross) {
    FlexLayout* layout = flex_layout_alloc(parent, FlexLayoutTypeRow);
    lv_obj_set_size(&flex_layout_get_base(layout)->obj, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    flex_layout_set_spacing(layout, spacing);
    flex_layout_set_align(layout, FlexLayoutAlignStart, cross, cross);
    return layout;
}

// Every second front refresh, counted before the increment.
void on_front_refresh(lv_event_t* e) {
    auto* card = static_cast<TimerCard*>(lv_event_get_user_data(e));
    // The count starts at 0, so refreshes seen at counts 0, 2, 4 invalidate the mirror and the
    // ones in between do not, halving its redraw rate.
    if(card->refresh_count % 2 == 0) lv_obj_invalidate(card->mirror_image);
    card->refresh_count++;
}

// The descriptor is a member of the card, so it stays valid for as long as the image refers to it.
void mirror(TimerCard* card, Gui* gui) {
    lv_image_dsc_t& dsc = card->mirror_image_dsc;
    // Zeroing first clears every header field that is not set below.
    dsc = {};
    dsc.header.magic = LV_IMAGE_HEADER_MAGIC;
    dsc.header.cf = LV_COLOR_FORMAT_RGB888;
    dsc.header.w = kFrontWidth;
    dsc.header.h = kFrontHeight;
    dsc.header.stride = kFrontStride;
    dsc.data_size = kFrontStride * kFrontHeight;
    // A missing front buffer stops the system here rather than at draw time.
    dsc.data = gui_display_get_frame_buffer(gui, GuiDisplayIdFront);
    tovi_check(dsc.data);

    lv_obj_t* box = &widget_alloc(&card->base)->obj;
    lv_obj_set_size(box, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    lv_obj_set_style_radius(box, 6, LV_PART_MAIN);
    // Clipping cuts the scaled image to the box's 6 px rounded corners.
    lv_obj_set_style_clip_corner(box, true, LV_PART_MAIN);
    lv_obj_set_style_pad_left(box, 1, LV_PART_MAIN);
    lv_obj_set_style_pad_right(box, 1, LV_PART_MAIN);
    lv_obj_set_style_pad_top(box, 2, LV_PART_MAIN);
    lv_obj_set_style_pad_bottom(box, 2, LV_PART_MAIN);
    lv_obj_set_style_bg_opa(box, LV_OPA_COVER, LV_PART_MAIN);
    lv_obj_set_style_bg_color(box, lv_color_black(), LV_PART_MAIN);

    card->mirror_image = lv_image_create(box);
    lv_obj_set_size(card->mirror_image, kMirrorWidth, kMirrorHeight);
    lv_image_set_src(card->mirror_image, &dsc);
    // With top-left alignment and the pivot at 0,0, scaling grows right and down from the corner,
    // so the 144 x 32 object shows the whole frame with no offset.
    lv_image_set_inner_align(card->mirror_image, LV_IMAGE_ALIGN_TOP_LEFT);
    lv_image_set_pivot(card->mirror_image, 0, 0);
    // Without antialiasing, each front pixel becomes a crisp 2 x 2 block.
    lv_image_set_antialias(card->mirror_image, false);
    lv_image_set_scale_x(card->mirror_image, kScaleX);
    lv_image_set_scale_y(card->mirror_image, kScaleY);
}

void timer_card_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    TimerCard* card = as_card(obj);
    lv_obj_set_layout(obj, LV_LAYOUT_FLEX);
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_COLUMN);
    lv_obj_set_flex_align(obj, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    const lv_font_t* small = lv_theme_get_font_small(obj);

    Widget* header = flex_layout_get_base(content_row(&card->base, 4, FlexLayoutAlignCenter));
    card->left_image = image(header, kLeftPath);
    card->top_static_text = black_label(header, small);
    label_set_text(card->top_static_text, "ACTIVE");
    card->right_image = image(header, kRightPath);

    // The destructor closes this record, so each card holds one reference for its whole life.
    auto* gui = static_cast<Gui*>(tovi_record_open(RECORD_GUI));
    Widget* front_root =
        gui_layer_get_root_widget(gui_get_layer(gui, GuiLayerIdMain), GuiDisplayIdFront);
    // This is the display owning the front root widget, whose refreshes the mirror follows and
    // from which the callback is later removed.
    card->display = lv_obj_get_display(&front_root->obj);
    tovi_check(card->display);
    mirror(card, gui);

    Widget* bottom = flex_layout_get_base(content_row(&card->base, 2, FlexLayoutAlignEnd));
    lv_obj_set_style_bg_opa(&bottom->obj, LV_OPA_TRANSP, LV_PART_MAIN);
    // The negative margins pull the time row 2 px closer to the mirror above it and to the card's
    // bottom edge.
    lv_obj_set_style_margin_top(&bottom->obj, -2, LV_PART_MAIN);
    lv_obj_set_style_margin_bottom(&bottom->obj, -2, LV_PART_MAIN);
    card->bottom_timer_text = black_label(bottom, nullptr);
    card->bottom_static_text = black_label(bottom, small);
    label_set_text(card->bottom_static_text, "LEFT");
    // Lifts "LEFT" 2 px against the end-aligned timer digits.
    lv_obj_set_style_translate_y(&card->bottom_static_text->base.obj, -2, LV_PART_MAIN);

    // The count is reset before the callback is registered, so the first refresh (count 0) already
    // invalidates the mirror.
    card->refresh_count = 0;
    lv_display_add_event_cb(card->display, on_front_refresh, LV_EVENT_REFR_READY, card);
}

void timer_card_destructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    TimerCard* card = as_card(obj);
    // The callback is removed by the same function and card pair it was added with, so no later
    // front refresh can reach a deleted card.
    lv_display_remove_event_cb_with_user_data(card->display, on_front_refresh, card);
    tovi_record_close(RECORD_GUI);
}

// Hiding by opacity keeps each hidden object's space, so the column layout does not shift.
void set_opacity(std::initializer_list<lv_obj_t*> objs, bool show) {
    for(lv_obj_t* obj : objs)
        lv_obj_set_style_opa(obj, show ? LV_OPA_COVER : LV_OPA_TRANSP, LV_PART_MAIN);
}

}  // namespace

extern "C" {

const lv_obj_class_t timer_card_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = timer_card_constructor,
    .destructor_cb = timer_card_destructor,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-timer-card",
    .width_def = LV_PCT(100),
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(TimerCard),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_TRUE,
};

TimerCard* timer_card_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&timer_card_lvgl_class, parent);
    auto* card = as_card(obj);
    widget_set_scrollbar_mode(&card->base, WidgetScrollBarModeOff);
    return card;
}

void timer_card_free(TimerCard* card) {
    tovi_check(card);
    lv_obj_delete(&card->base.obj);
}

Widget* timer_card_get_base(TimerCard* card) {
    tovi_check(card);
    return &card->base;
}

void timer_card_show_header(TimerCard* card, bool show) {
    tovi_check(card);
    set_opacity({&card->left_image->base.obj, &card->top_static_text->base.obj,
                 &card->right_image->base.obj},
                show);
}

void timer_card_show_time(TimerCard* card, bool show) {
    tovi_check(card);
    set_opacity({&card->bottom_timer_text->base.obj, &card->bottom_static_text->base.obj}, show);
}

// From 3600 s on the format is H:MM:SS, e.g. 3725 s gives hours 1, minutes 2, seconds 5, or
// "1:02:05". Below that it is total minutes and seconds, e.g. 1499 s gives 24 and 59, or "24:59".
void timer_card_set_time(TimerCard* card, uint32_t time_s) {
    tovi_check(card);
    const unsigned long hours = time_s / 3600;
    const unsigned long minutes = time_s / 60 % 60;
    const unsigned long seconds = time_s % 60;
    if(time_s >= 3600)
        label_set_text_fmt(card->bottom_timer_text, "%lu:%02lu:%02lu", hours, minutes, seconds);
    else
        label_set_text_fmt(card->bottom_timer_text, "%02lu:%02lu", time_s / 60ul, seconds);
}

}  // extern "C"
