#include "load_error_image.h"

namespace {

// LVGL's I1 layout: the two palette entries (blue, green, red, alpha), then
// rows of two bytes, the leftmost pixel in the top bit.
constexpr uint8_t kData[] = {
    0x00, 0x00, 0x00, 0x00,  // 0: transparent
    0xFF, 0x00, 0xFF, 0xFF,  // 1: opaque magenta
    0xFF, 0x80,              // #########
    0x80, 0x80,              // #.......#
    0xA2, 0x80,              // #.#...#.#
    0x94, 0x80,              // #..#.#..#
    0x88, 0x80,              // #...#...#
    0x94, 0x80,              // #..#.#..#
    0xA2, 0x80,              // #.#...#.#
    0x80, 0x80,              // #.......#
    0xFF, 0x80,              // #########
};

}  // namespace

extern "C" const lv_image_dsc_t I_load_error_9x9 = {
    .header = {.magic = LV_IMAGE_HEADER_MAGIC,
               .cf = LV_COLOR_FORMAT_I1,
               .flags = 0,
               .w = 9,
               .h = 9,
               .stride = 2,
               .reserved_2 = 0},
    .data_size = sizeof(kData),
    .data = kData,
    .reserved = nullptr,
};
