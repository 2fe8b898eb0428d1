/*
 * Walks a font's fallback chain to describe a letter, builds a placeholder box when no font in the
 * chain has it, and sends bitmap and release requests to the font stored in resolved_font. The
 * bitmap and release calls therefore depend on lv_font_get_glyph_dsc having filled the descriptor
 * first.
 */
#include "lv_font.h"

bool lv_font_get_glyph_dsc(const lv_font_t* font,
                           lv_font_glyph_dsc_t* dsc,
                           uint32_t letter,
                           uint32_t letter_next) {
    for(const lv_font_t* f = font; f != nullptr; f = f->fallback) {
        *dsc = {};
        // A font that answers true but flags its own placeholder does not end the search; the next
        // fallback is tried.
        if(f->get_glyph_dsc(f, dsc, letter, letter_next) && !dsc->is_placeholder) {
            dsc->resolved_font = f;
            return true;
        }
    }
    *dsc = {};
    int32_t line_height = font ? font->line_height : 0;
    // Example: a line height of 20 gives a 10 x 20 box and an advance of 12. A null font gives a 0
    // x 0 box with an advance of 2.
    dsc->box_w = static_cast<uint16_t>(line_height / 2);
    dsc->box_h = static_cast<uint16_t>(line_height);
    dsc->adv_w = static_cast<uint16_t>(dsc->box_w + 2);
    dsc->format = LV_FONT_GLYPH_FORMAT_NONE;
    dsc->is_placeholder = 1;
    return false;
}

const void* lv_font_get_glyph_bitmap(lv_font_glyph_dsc_t* dsc, lv_draw_buf_t* draw_buf) {
    const lv_font_t* font = dsc->resolved_font;
    if(font == nullptr || dsc->is_placeholder || font->get_glyph_bitmap == nullptr) return nullptr;
    return font->get_glyph_bitmap(dsc, draw_buf);
}

void lv_font_glyph_release_draw_data(lv_font_glyph_dsc_t* dsc) {
    const lv_font_t* font = dsc->resolved_font;
    if(font != nullptr && font->release_glyph != nullptr) font->release_glyph(font, dsc);
}

uint16_t lv_font_get_glyph_width(const lv_font_t* font, uint32_t letter, uint32_t letter_next) {
    lv_font_glyph_dsc_t dsc;
    // The result is ignored, so a missing letter still yields the placeholder's advance.
    lv_font_get_glyph_dsc(font, &dsc, letter, letter_next);
    return dsc.adv_w;
}

int32_t lv_font_get_line_height(const lv_font_t* font) {
    return font ? font->line_height : 0;
}
