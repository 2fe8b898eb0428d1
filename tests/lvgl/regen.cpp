// Regenerates golden references on purpose:
//   lvgl_regen [SCENE...]      renders the scenes (all without names) in both
//                              formats into the goldens folder
//   lvgl_regen --sheet FILE [SCENE...]
//                              writes one contact sheet of the references (all
//                              without names), enlarged four times, for a
//                              person to look at

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scenes.h"

namespace {

// Every scene is rendered and looked up in both of these formats, so each scene has two golden
// files.
constexpr lv_color_format_t kFormats[] = {LV_COLOR_FORMAT_RGB888, LV_COLOR_FORMAT_L8};

std::string golden_path(const std::string& name) {
    return std::string(LVGL_GOLDEN_DIR) + "/" + name + ".png";
}

// With no names every scene matches. Otherwise a scene matches when any argument equals its name
// exactly, and names that match no scene are ignored without a message.
bool wanted(const lvtest::Scene& scene, int argc, char** argv) {
    bool any = argc == 0;
    for(int i = 0; i < argc; i++)
        any |= scene.name == std::string(argv[i]);
    return any;
}

int write_sheet(const char* path, int argc, char** argv) {
    std::vector<lvtest::Image> tiles;
    int32_t width = 0;
    int32_t height = 0;
    for(const auto& scene : lvtest::scenes()) {
        if(!wanted(scene, argc, argv)) continue;
        for(lv_color_format_t cf : kFormats) {
            lvtest::Image img;
            // A reference that cannot be read is skipped, so the sheet shows only the goldens that
            // exist.
            if(!lvtest::read_png(golden_path(lvtest::golden_name(scene, cf)), &img)) continue;
            // L8 references are widened to RGB888 by repeating each gray byte three times, so
            // every tile has three bytes per pixel and its rows can be copied straight into the
            // sheet.
            if(img.cf == LV_COLOR_FORMAT_L8) {
                lvtest::Image rgb = img;
                rgb.cf = LV_COLOR_FORMAT_RGB888;
                rgb.pixels.clear();
                for(uint8_t g : img.pixels)
                    rgb.pixels.insert(rgb.pixels.end(), {g, g, g});
                img = rgb;
            }
            img = lvtest::enlarge(img, 4);
            width = std::max(width, img.w);
            // Tiles are stacked top to bottom with an 8 pixel gap after each. The sheet adds 8
            // pixel margins left and right (width + 16) and an 8 pixel top margin (height + 8).
            height += img.h + 8;
            tiles.push_back(img);
        }
    }
    lvtest::Image sheet;
    sheet.w = width + 16;
    sheet.h = height + 8;
    sheet.cf = LV_COLOR_FORMAT_RGB888;
    // Every channel starts at 0x60, a mid gray that shows in the margins, in the gaps and beside
    // tiles narrower than the widest.
    sheet.pixels.assign(static_cast<size_t>(sheet.w * sheet.h) * 3, 0x60);
    int32_t y0 = 8;
    for(const auto& t : tiles) {
        for(int32_t y = 0; y < t.h; y++) {
            // Each tile row is copied 8 pixels in from the left edge, at the tile's running top
            // offset y0.
            std::memcpy(
                &sheet.pixels[(static_cast<size_t>(y0 + y) * static_cast<size_t>(sheet.w) + 8) * 3],
                &t.pixels[static_cast<size_t>(y) * static_cast<size_t>(t.w) * 3],
                static_cast<size_t>(t.w) * 3);
        }
        y0 += t.h + 8;
    }
    return lvtest::write_png(path, sheet) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // "--sheet" needs a file name after it; with fewer than three arguments it falls through and
    // is treated as a scene name. Sheet mode returns before lv_init.
    if(argc >= 3 && std::strcmp(argv[1], "--sheet") == 0)
        return write_sheet(argv[2], argc - 3, argv + 3);
    lv_init();
    lv_tick_set_cb([] { return lvtest::now_ms(); });
    // Done before any scene renders; the images scene loads its pictures from file paths.
    lvtest::register_stdio_fs();
    int failures = 0;
    for(const auto& scene : lvtest::scenes()) {
        if(!wanted(scene, argc - 1, argv + 1)) continue;
        for(lv_color_format_t cf : kFormats) {
            std::string path = golden_path(lvtest::golden_name(scene, cf));
            // A failed write is counted and reported, and the loop goes on; any failure makes the
            // exit status 1.
            bool ok = lvtest::write_png(path, lvtest::render_scene(scene, cf));
            std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
            failures += ok ? 0 : 1;
        }
    }
    lv_deinit();
    return failures ? 1 : 0;
}
