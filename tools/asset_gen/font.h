#pragma once

// Two pixel fonts: a 5 x 7 font for small captions (and the contact sheet's
// labels) and a bold 9-pixel-high font with two-pixel stems for the front
// display's words. Glyphs have their own widths; one pixel between letters.

#include <functional>
#include <string_view>

namespace asset_gen {

enum class Font { Small, Bold };

int font_height(Font font);
// Width in pixels of the text; characters the font lacks count as spaces.
int text_width(Font font, std::string_view text);
// Calls plot(x, y) for every lit pixel of the text with its top-left corner
// at (x, y). Lower-case letters are drawn as capitals.
void draw_text(
    Font font, std::string_view text, int x, int y, const std::function<void(int, int)>& plot);

}  // namespace asset_gen
