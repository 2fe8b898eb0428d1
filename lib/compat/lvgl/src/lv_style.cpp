/*
 * Stores a style as a growable array of property and value pairs, and answers lookups with the
 * help of a constant table that gives each property ID its flags and its default value. Setting a
 * property either overwrites its entry or appends a new one with lv_realloc, and ORs the
 * property's group bit into has_group. Removing a property shifts the later entries down and
 * rebuilds has_group from the entries that remain. A lookup tests has_group first, so when a style
 * sets neither property of a pair, it answers without scanning the list. The generated typed
 * setters and the pad, margin and size shortcuts all store through lv_style_set_prop.
 */
#include "lv_style.h"

#include <array>

#include "lv_misc.h"

namespace {

// One table entry: the LV_STYLE_PROP_FLAG_* bits of a property, and the value used for it when no
// style sets it.
struct PropInfo {
    uint8_t flags;
    lv_style_value_t def;
};

constexpr uint8_t kInherit = LV_STYLE_PROP_FLAG_INHERITABLE;
constexpr uint8_t kLayout = LV_STYLE_PROP_FLAG_LAYOUT_UPDATE;

// Builds the table, indexed by property ID. Every entry starts with no flags and a zero default;
// then the layout list, the inheritable text list and the non-zero defaults are laid over it. A
// property in neither list keeps flags 0, so lv_style_prop_has_flag answers false for it.
std::array<PropInfo, LV_STYLE_PROP_LAST> make_prop_table() {
    std::array<PropInfo, LV_STYLE_PROP_LAST> t{};
    for(auto& p : t)
        p = {0, {.num = 0}};
    // Properties whose change can move or resize an object or its children, so they are marked as
    // needing a new layout.
    for(lv_style_prop_t p : {LV_STYLE_WIDTH,
                             LV_STYLE_MIN_WIDTH,
                             LV_STYLE_MAX_WIDTH,
                             LV_STYLE_HEIGHT,
                             LV_STYLE_MIN_HEIGHT,
                             LV_STYLE_MAX_HEIGHT,
                             LV_STYLE_X,
                             LV_STYLE_Y,
                             LV_STYLE_ALIGN,
                             LV_STYLE_PAD_TOP,
                             LV_STYLE_PAD_BOTTOM,
                             LV_STYLE_PAD_LEFT,
                             LV_STYLE_PAD_RIGHT,
                             LV_STYLE_PAD_ROW,
                             LV_STYLE_PAD_COLUMN,
                             LV_STYLE_MARGIN_TOP,
                             LV_STYLE_MARGIN_BOTTOM,
                             LV_STYLE_MARGIN_LEFT,
                             LV_STYLE_MARGIN_RIGHT,
                             LV_STYLE_BORDER_WIDTH,
                             LV_STYLE_LAYOUT,
                             LV_STYLE_FLEX_FLOW,
                             LV_STYLE_FLEX_MAIN_PLACE,
                             LV_STYLE_FLEX_CROSS_PLACE,
                             LV_STYLE_FLEX_TRACK_PLACE,
                             LV_STYLE_FLEX_GROW,
                             LV_STYLE_TRANSLATE_X,
                             LV_STYLE_TRANSLATE_Y}) {
        t[p].flags |= kLayout;
    }
    // Text properties that a child takes from its parent when the child's own styles do not set
    // them.
    for(lv_style_prop_t p :
        {LV_STYLE_TEXT_COLOR, LV_STYLE_TEXT_OPA, LV_STYLE_TEXT_FONT, LV_STYLE_TEXT_LETTER_SPACE,
         LV_STYLE_TEXT_LINE_SPACE, LV_STYLE_TEXT_ALIGN}) {
        t[p].flags |= kInherit;
    }
    // Text metrics change the size of labels.
    t[LV_STYLE_TEXT_FONT].flags |= kLayout;
    t[LV_STYLE_TEXT_LETTER_SPACE].flags |= kLayout;
    t[LV_STYLE_TEXT_LINE_SPACE].flags |= kLayout;
    // LV_COORD_MAX is the largest plain pixel coordinate, so by default the maximum width and
    // height put no limit below any plain size.
    t[LV_STYLE_MAX_WIDTH].def.num = LV_COORD_MAX;
    t[LV_STYLE_MAX_HEIGHT].def.num = LV_COORD_MAX;
    // The only colour with a non-zero default; every other colour defaults to zeroed bytes, which
    // is black.
    t[LV_STYLE_BG_COLOR].def.color = lv_color_white();
    // These opacities default to fully opaque (255); any opacity not listed defaults to 0, which
    // is transparent.
    t[LV_STYLE_BORDER_OPA].def.num = LV_OPA_COVER;
    t[LV_STYLE_IMAGE_OPA].def.num = LV_OPA_COVER;
    t[LV_STYLE_TEXT_OPA].def.num = LV_OPA_COVER;
    t[LV_STYLE_OPA].def.num = LV_OPA_COVER;
    return t;
}

// Built before main: the lookups on every drawn property read it without
// a guard.
const std::array<PropInfo, LV_STYLE_PROP_LAST> kPropTable = make_prop_table();

const std::array<PropInfo, LV_STYLE_PROP_LAST>& prop_table() {
    return kPropTable;
}

// group_bit maps the properties 2n and 2n+1 to bit n of the 32-bit has_group, so IDs up to 63 fit.
// For example, property 9 gives 9 >> 1 = 4, which is bit 0x10, the same bit as property 8.
static_assert(LV_STYLE_PROP_LAST <= 64, "two properties a group bit");

uint32_t group_bit(lv_style_prop_t prop) {
    return 1U << (prop >> 1);
}

// Rebuilt from scratch after a removal: the removed property's bit may still belong to its pair
// partner, so the bit cannot simply be cleared.
void update_groups(lv_style_t* style) {
    style->has_group = 0;
    for(uint16_t i = 0; i < style->prop_cnt; i++)
        style->has_group |= group_bit(style->props[i].prop);
}

}  // namespace

// Writes an empty style without reading the old fields, so any buffer the struct pointed to is
// neither freed nor used.
void lv_style_init(lv_style_t* style) {
    style->props = nullptr;
    style->has_group = 0;
    style->prop_cnt = 0;
}

// Frees the entry buffer and empties the style; the style must have been initialised, because
// props is passed to lv_free.
void lv_style_reset(lv_style_t* style) {
    lv_free(style->props);
    lv_style_init(style);
}

// Overwrites the value in place when the property is already present, which keeps each property at
// most once in the list. Otherwise the array grows by exactly one entry, so n distinct properties
// cost n reallocations.
void lv_style_set_prop(lv_style_t* style, lv_style_prop_t prop, lv_style_value_t value) {
    for(uint16_t i = 0; i < style->prop_cnt; i++) {
        if(style->props[i].prop == prop) {
            style->props[i].value = value;
            return;
        }
    }
    auto* grown = static_cast<lv_style_const_prop_t*>(
        lv_realloc(style->props, sizeof(lv_style_const_prop_t) * (style->prop_cnt + 1U)));
    grown[style->prop_cnt] = {prop, value};
    style->props = grown;
    style->prop_cnt++;
    style->has_group |= group_bit(prop);
}

// Returns NOT_FOUND without a scan when the group bit is clear. A set bit only means that the
// property or its pair partner is present, so the list is still scanned and may still miss. *value
// is written only on FOUND.
lv_style_res_t lv_style_get_prop(const lv_style_t* style,
                                 lv_style_prop_t prop,
                                 lv_style_value_t* value) {
    if(!(style->has_group & group_bit(prop))) return LV_STYLE_RES_NOT_FOUND;
    for(uint16_t i = 0; i < style->prop_cnt; i++) {
        if(style->props[i].prop == prop) {
            *value = style->props[i].value;
            return LV_STYLE_RES_FOUND;
        }
    }
    return LV_STYLE_RES_NOT_FOUND;
}

// Shifts the later entries down one slot, which keeps their order, and leaves the buffer at its
// old size. Returns false and changes nothing when the property is absent.
bool lv_style_remove_prop(lv_style_t* style, lv_style_prop_t prop) {
    for(uint16_t i = 0; i < style->prop_cnt; i++) {
        if(style->props[i].prop == prop) {
            for(uint16_t j = i; j + 1U < style->prop_cnt; j++)
                style->props[j] = style->props[j + 1];
            style->prop_cnt--;
            update_groups(style);
            return true;
        }
    }
    return false;
}

bool lv_style_is_empty(const lv_style_t* style) {
    return style->prop_cnt == 0;
}

// LV_STYLE_PROP_ANY answers true for every flag, so a refresh for any property does every kind of
// update; IDs at or past LV_STYLE_PROP_LAST answer false.
bool lv_style_prop_has_flag(lv_style_prop_t prop, uint8_t flag) {
    if(prop == LV_STYLE_PROP_ANY) return true;
    return prop < LV_STYLE_PROP_LAST && (prop_table()[prop].flags & flag) != 0;
}

// IDs outside the table default to a zero value.
lv_style_value_t lv_style_prop_get_default(lv_style_prop_t prop) {
    return prop < LV_STYLE_PROP_LAST ? prop_table()[prop].def : lv_style_value_t{.num = 0};
}

// Defines one typed setter for each entry of lv_style_props.inc. The value is cast to the union
// field that the entry names, and it is stored with lv_style_set_prop; the union starts zeroed, so
// the bytes outside that field are 0.
#define LV_STYLE_PROP_DEF(name, ID, type, field)              \
    void lv_style_set_##name(lv_style_t* style, type value) { \
        lv_style_value_t v{};                                 \
        v.field = (decltype(v.field))(value);                 \
        lv_style_set_prop(style, LV_STYLE_##ID, v);           \
    }
#include "lv_style_props.inc"
#undef LV_STYLE_PROP_DEF

// Sets all four paddings through the two-sided setters; each of those calls appends an entry
// unless that padding is already set.
void lv_style_set_pad_all(lv_style_t* style, int32_t value) {
    lv_style_set_pad_hor(style, value);
    lv_style_set_pad_ver(style, value);
}

void lv_style_set_pad_hor(lv_style_t* style, int32_t value) {
    lv_style_set_pad_left(style, value);
    lv_style_set_pad_right(style, value);
}

void lv_style_set_pad_ver(lv_style_t* style, int32_t value) {
    lv_style_set_pad_top(style, value);
    lv_style_set_pad_bottom(style, value);
}

void lv_style_set_pad_gap(lv_style_t* style, int32_t value) {
    lv_style_set_pad_row(style, value);
    lv_style_set_pad_column(style, value);
}

void lv_style_set_margin_all(lv_style_t* style, int32_t value) {
    lv_style_set_margin_hor(style, value);
    lv_style_set_margin_ver(style, value);
}

void lv_style_set_margin_hor(lv_style_t* style, int32_t value) {
    lv_style_set_margin_left(style, value);
    lv_style_set_margin_right(style, value);
}

void lv_style_set_margin_ver(lv_style_t* style, int32_t value) {
    lv_style_set_margin_top(style, value);
    lv_style_set_margin_bottom(style, value);
}

// Stores width and height as two separate entries.
void lv_style_set_size(lv_style_t* style, int32_t width, int32_t height) {
    lv_style_set_width(style, width);
    lv_style_set_height(style, height);
}
