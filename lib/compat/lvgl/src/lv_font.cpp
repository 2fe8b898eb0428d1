#include "lv_font.h"

#include <algorithm>

bool lv_font_get_glyph_dsc(const lv_font_t* font,
                           lv_font_glyph_dsc_t* dsc,
                           uint32_t letter,
                           uint32_t letter_next) {
    for(const lv_font_t* f = font; f != nullptr; f = f->fallback) {
        if(f->get_glyph_dsc(f, dsc, letter, letter_next)) {
            dsc->resolved_font = f;
            dsc->is_placeholder = 0;
            return true;
        }
    }
    // LVGL draws a box of the line height's proportions for missing glyphs;
    // the firmware's texts stay within the repertoires, so an empty advance of
    // half the line height is enough to keep layouts stable.
    *dsc = {};
    dsc->resolved_font = font;
    dsc->adv_w = static_cast<uint16_t>(font ? font->line_height / 2 : 0);
    dsc->is_placeholder = 1;
    return false;
}

const uint8_t* lv_font_get_glyph_bitmap(const lv_font_glyph_dsc_t* dsc) {
    if(dsc->resolved_font == nullptr || dsc->is_placeholder) return nullptr;
    return dsc->resolved_font->get_glyph_bitmap(dsc);
}

uint16_t lv_font_get_glyph_width(const lv_font_t* font, uint32_t letter, uint32_t letter_next) {
    lv_font_glyph_dsc_t dsc;
    lv_font_get_glyph_dsc(font, &dsc, letter, letter_next);
    return dsc.adv_w;
}

int32_t lv_font_get_line_height(const lv_font_t* font) {
    return font ? font->line_height : 0;
}

bool lv_font_table_get_glyph_dsc(const lv_font_t* font,
                                 lv_font_glyph_dsc_t* dsc,
                                 uint32_t letter,
                                 uint32_t letter_next) {
    (void)letter_next;
    const auto* table = static_cast<const lv_font_table_dsc_t*>(font->dsc);
    const lv_font_table_glyph_t* end = table->glyphs + table->glyph_count;
    const lv_font_table_glyph_t* it =
        std::lower_bound(table->glyphs, end, letter,
                         [](const lv_font_table_glyph_t& g, uint32_t u) { return g.unicode < u; });
    if(it == end || it->unicode != letter) return false;
    *dsc = {};
    dsc->resolved_font = font;
    dsc->adv_w = it->adv_w;
    dsc->box_w = it->box_w;
    dsc->box_h = it->box_h;
    dsc->ofs_x = it->ofs_x;
    dsc->ofs_y = it->ofs_y;
    dsc->bpp = 1;
    dsc->gid = static_cast<uint32_t>(it - table->glyphs);
    return true;
}

const uint8_t* lv_font_table_get_glyph_bitmap(const lv_font_glyph_dsc_t* dsc) {
    const auto* table = static_cast<const lv_font_table_dsc_t*>(dsc->resolved_font->dsc);
    return table->bitmaps + table->glyphs[dsc->gid].bitmap_index;
}
