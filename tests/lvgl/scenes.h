#pragma once

// The golden-image scenes: each builds its objects on a display; the golden
// test renders them into both display formats and compares with the
// references in goldens/, the regen tool writes those references.

#include <string>
#include <vector>

#include "lvgl_env.h"

namespace lvtest {

struct Scene {
    const char* name;
    int32_t w;
    int32_t h;
    // Builds the scene; `assets` is a folder for the files it reads.
    void (*build)(lv_display_t* disp, const std::string& assets);
};

const std::vector<Scene>& scenes();
// "NAME_rgb888" or "NAME_l8".
std::string golden_name(const Scene& scene, lv_color_format_t cf);
// Renders the scene into a fresh display of that format.
Image render_scene(const Scene& scene, lv_color_format_t cf);

// Two small themes in the manner of the firmware's front and back themes.
lv_theme_t* front_theme();
lv_theme_t* back_theme();
void free_themes();
extern const lv_obj_class_t item_class;  // a list item, styled by class
lv_obj_t* item_create(lv_obj_t* parent, const char* text);

// Writes an LVGL ".bin" image file.
bool write_bin(const std::string& path,
               lv_color_format_t cf,
               int32_t w,
               int32_t h,
               const std::vector<uint8_t>& data);

}  // namespace lvtest
