/*
 * Builds a full-size row of two equal columns, each a flex column with a small name label over a
 * large length label, and fades each column's colours up and back once. The constructor fills the
 * columns table from kColumns. The order of kColumns also fixes which accent highlight uses, since
 * highlight finds it from the column's place among its parent's children.
 * overview_label_set_intervals only writes the bottom labels and can be called again at any time.
 */
#include "overview_label.h"

#include <array>

#include "services/gui/modules/flex_layout.h"
#include "tovi/core/check.h"

namespace {

// A column's fixed look: its name, its accent as 0xRRGGBB, and how long its highlight waits.
struct ColumnLook {
    const char* name;
    uint32_t accent;
    uint32_t delay_ms;
};

constexpr std::array<ColumnLook, 2> kColumns = {{
    {"WORK", 0xFF0000, 0},
    {"REST", 0x13F562, 1000},
}};
// The colour the labels rest at before and after the highlight.
constexpr uint32_t kDim = 0x3F444D;
// Each highlight fades up for 250 ms, holds for 750 ms, then fades back for 250 ms.
constexpr uint32_t kFadeMs = 250;
constexpr uint32_t kHoldMs = 750;

OverviewLabel* as_overview_label(lv_obj_t* obj) {
    return reinterpret_cast<OverviewLabel*>(obj);
}

// `var` is a column's layout; its index in the row picks the accent.
void highlight(void* var, int32_t value) {
    // lv_color_mix weights its first colour by level: 0 gives kDim on both labels, 255 gives the
    // accent on top and white below.
    auto* column = static_cast<lv_obj_t*>(var);
    const auto level = static_cast<uint8_t>(value);
    // The constructor creates the columns as the overview's first two children, so the index is 0
    // or 1.
    const int32_t idx = lv_obj_get_index(column);
    // Children 0 and 1 are the top and bottom labels, in the order the constructor created them.
    auto* top = reinterpret_cast<Label*>(lv_obj_get_child(column, 0));
    auto* bottom = reinterpret_cast<Label*>(lv_obj_get_child(column, 1));
    lv_obj_set_style_text_color(
        &top->base.obj,
        lv_color_mix(lv_color_hex(kColumns[static_cast<size_t>(idx)].accent), lv_color_hex(kDim),
                     level),
        LV_PART_MAIN);
    lv_obj_set_style_text_color(
        &bottom->base.obj, lv_color_mix(lv_color_white(), lv_color_hex(kDim), level), LV_PART_MAIN);
}

// No repeat count is set, so it runs 0 to 255 and back once after delay_ms.
void start_highlight(lv_obj_t* column, uint32_t delay_ms) {
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, column);
    lv_anim_set_exec_cb(&a, highlight);
    lv_anim_set_values(&a, 0, 255);
    lv_anim_set_duration(&a, kFadeMs);
    lv_anim_set_delay(&a, delay_ms);
    lv_anim_set_playback_delay(&a, kHoldMs);
    lv_anim_set_playback_duration(&a, kFadeMs);
    // lv_anim_start copies the descriptor, so the local one may go out of scope.
    lv_anim_start(&a);
}

void overview_label_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    OverviewLabel* ol = as_overview_label(obj);
    // The overview itself sets the two columns side by side.
    lv_obj_set_layout(obj, LV_LAYOUT_FLEX);
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_ROW);
    for(size_t i = 0; i < kColumns.size(); i++) {
        FlexLayout* layout = flex_layout_alloc(&ol->base, FlexLayoutTypeColumn);
        Widget* column = flex_layout_get_base(layout);
        lv_obj_set_height(&column->obj, LV_PCT(100));
        // An equal grow on both columns shares the width evenly.
        lv_obj_set_flex_grow(&column->obj, 1);
        // The translation moves the drawing one pixel down without changing the layout.
        lv_obj_set_style_translate_y(&column->obj, 1, LV_PART_MAIN);
        flex_layout_set_spacing(layout, 1);
        flex_layout_set_align(layout, FlexLayoutAlignStart, FlexLayoutAlignCenter,
                              FlexLayoutAlignCenter);

        OverviewLabelColumn& c = ol->columns[i];
        c.top_label = label_alloc(column);
        c.bottom_label = label_alloc(column);
        // The column stretched them across; they keep their text's width.
        lv_obj_set_width(&c.top_label->base.obj, LV_SIZE_CONTENT);
        lv_obj_set_width(&c.bottom_label->base.obj, LV_SIZE_CONTENT);
        lv_obj_set_style_text_font(&c.top_label->base.obj, lv_theme_get_font_small(obj),
                                   LV_PART_MAIN);
        lv_obj_set_style_text_font(&c.bottom_label->base.obj, lv_theme_get_font_large(obj),
                                   LV_PART_MAIN);
        label_set_text(c.top_label, kColumns[i].name);
        // Dims the labels at once; otherwise they would show their default colour until the delay
        // ends.
        highlight(&column->obj, 0);
        // REST's 1000 ms delay starts its fade-up just as WORK's 250 ms rise and 750 ms hold end
        // and WORK starts back down.
        start_highlight(&column->obj, kColumns[i].delay_ms);
    }
}

}  // namespace

extern "C" {

const lv_obj_class_t overview_label_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = overview_label_constructor,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-overview-label",
    .width_def = LV_PCT(100),
    .height_def = LV_PCT(100),
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(OverviewLabel),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_TRUE,
};

OverviewLabel* overview_label_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&overview_label_lvgl_class, parent);
    auto* ol = as_overview_label(obj);
    // Scrollbars off, as the columns fill the whole area.
    widget_set_scrollbar_mode(&ol->base, WidgetScrollBarModeOff);
    return ol;
}

void overview_label_free(OverviewLabel* overview_label) {
    tovi_check(overview_label);
    lv_obj_delete(&overview_label->base.obj);
}

void overview_label_set_intervals(OverviewLabel* overview_label,
                                  uint32_t work_time_mn,
                                  uint32_t rest_time_mn) {
    tovi_check(overview_label);
    // Widened to unsigned long to match the %lu formats.
    const std::array<unsigned long, 2> minutes = {work_time_mn, rest_time_mn};
    for(size_t i = 0; i < minutes.size(); i++) {
        Label* label = overview_label->columns[i].bottom_label;
        const unsigned long m = minutes[i];
        // Examples beyond the header's: 0 gives "0m", 120 gives "2h", 125 gives "2:05" through the
        // zero-padded minutes.
        if(m < 60)
            label_set_text_fmt(label, "%lum", m);
        else if(m % 60 == 0)
            label_set_text_fmt(label, "%luh", m / 60);
        else
            label_set_text_fmt(label, "%lu:%02lu", m / 60, m % 60);
    }
}

}  // extern "C"
