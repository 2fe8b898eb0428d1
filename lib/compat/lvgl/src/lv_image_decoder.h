#pragma once

// Image decoders (internal): LVGL's ".bin" image file (kept in its own
// colour format, palette first) and PNG (decoded to ARGB8888), through lv_fs.

#include <vector>

#include "lv_internal.h"

namespace lv {

struct DecodedImage {
    lv_image_header_t header;  // of `pixels`
    std::vector<uint8_t> pixels;
};

// Reads the header of a file (its size and format). False if the file is
// missing or not an image we decode.
bool image_file_info(const char* path, lv_image_header_t* header);
bool image_file_decode(const char* path, DecodedImage* out);

}  // namespace lv
