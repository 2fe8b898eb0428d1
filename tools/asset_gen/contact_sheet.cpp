/*
 * Lays out the review sheet. Each item is measured into a box of enlarged frames under a caption,
 * and the boxes are placed left to right and wrapped into rows within kSheetWidth. The sheet is
 * then allocated to the height the layout reached, and every box is drawn at its recorded
 * position. measure and the drawing loop share pixel_scale and the same 10-pixel caption band, so
 * the offsets computed while measuring match where frames are drawn.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <string>

#include "font.h"

namespace asset_gen {
namespace {

constexpr int kSheetWidth = 1600;
constexpr int kMargin = 12;
constexpr int kGap = 6;
const Color kBackground = rgb(0x15181D);
const Color kGrid = rgb(0x2A2F36);
const Color kCaption = rgb(0xD8DCE2);
const Color kFrameCaption = rgb(0x7A828C);

// Frames at least 30 pixels wide are enlarged 4 times and narrower ones 8 times: a 72x16 frame
// becomes 288x64 and a 12x12 icon 96x96.
int pixel_scale(const Canvas& frame) {
    return frame.width() >= 30 ? 4 : 8;
}

struct Box {
    int width = 0;
    int height = 0;
    int columns = 1;
    int cell_w = 0;
    int cell_h = 0;
};

// Requires at least one frame; render_contact_sheet skips empty items. For six 72x16 frames with
// numbers: cell 289x75, two columns, three rows, box width max(caption, 2*289+6 = 584) and height
// 10+3*75+2*6 = 247.
Box measure(const SheetItem& item) {
    Box box;
    const Canvas& first = item.frames.front();
    int s = pixel_scale(first);
    box.cell_w = first.width() * s + 1;
    box.cell_h = first.height() * s + 1 + (item.frame_numbers.empty() ? 0 : 10);
    int count = static_cast<int>(item.frames.size());
    // One-pixel-high strips such as the 71x1 progress bar stay in a single column.
    box.columns = count > 1 && first.height() > 1 ? 2 : 1;
    int rows = (count + box.columns - 1) / box.columns;
    box.width = std::max(text_width(Font::Small, item.caption),
                         box.columns * box.cell_w + (box.columns - 1) * kGap);
    box.height = 10 + rows * box.cell_h + (rows - 1) * kGap;
    return box;
}

void draw_label(Canvas& sheet, const std::string& text, int x, int y, Color color) {
    draw_text(Font::Small, text, x, y, [&](int px, int py) { sheet.set(px, py, color); });
}

// The whole area is first filled with the grid colour, then each pixel is drawn as an (s-1)-sided
// square offset by one, leaving one-pixel grid lines between and around the pixels.
void draw_enlarged(Canvas& sheet, const Canvas& frame, int x0, int y0) {
    int s = pixel_scale(frame);
    sheet.fill_rect(x0, y0, frame.width() * s + 1, frame.height() * s + 1, kGrid);
    for(int y = 0; y < frame.height(); ++y) {
        for(int x = 0; x < frame.width(); ++x) {
            Rgba p = frame.get(x, y);
            // Transparent pixels show a checkerboard.
            Color under = (x + y) % 2 ? rgb(0x3A3A3A) : rgb(0x4A4A4A);
            // Composites the pixel over the checkerboard by its alpha, so opaque pixels show their
            // own colour and fully transparent ones only the checkerboard.
            Color c = mix(
                under,
                Color{static_cast<float>(p.r), static_cast<float>(p.g), static_cast<float>(p.b)},
                p.a / 255.0f);
            sheet.fill_rect(x0 + x * s + 1, y0 + y * s + 1, s - 1, s - 1, c);
        }
    }
}

}  // namespace

// A first pass only places boxes, because the sheet's height is known only after the last row.
Canvas render_contact_sheet(const std::vector<SheetItem>& items) {
    struct Placed {
        const SheetItem* item;
        Box box;
        int x;
        int y;
    };
    std::vector<Placed> placed;
    int x = kMargin, y = kMargin, row_height = 0;
    for(const SheetItem& item : items) {
        if(item.frames.empty()) continue;
        Box box = measure(item);
        // Wraps only when the box is not first in its row, so a box wider than the sheet still
        // gets its own row, and set clips whatever overflows.
        if(x > kMargin && x + box.width > kSheetWidth - kMargin) {
            x = kMargin;
            y += row_height + 2 * kMargin;
            row_height = 0;
        }
        placed.push_back({&item, box, x, y});
        x += box.width + 2 * kMargin;
        row_height = std::max(row_height, box.height);
    }
    Canvas sheet(kSheetWidth, y + row_height + kMargin, to_rgba(kBackground));
    for(const Placed& p : placed) {
        draw_label(sheet, p.item->caption, p.x, p.y, kCaption);
        for(size_t i = 0; i < p.item->frames.size(); ++i) {
            int col = static_cast<int>(i) % p.box.columns;
            int row = static_cast<int>(i) / p.box.columns;
            int fx = p.x + col * (p.box.cell_w + kGap);
            int fy = p.y + 10 + row * (p.box.cell_h + kGap);
            draw_enlarged(sheet, p.item->frames[i], fx, fy);
            if(!p.item->frame_numbers.empty()) {
                int s = pixel_scale(p.item->frames[i]);
                draw_label(sheet, std::to_string(p.item->frame_numbers[i]), fx,
                           fy + p.item->frames[i].height() * s + 2, kFrameCaption);
            }
        }
    }
    return sheet;
}

}  // namespace asset_gen
