#pragma once

// The animation file (".anim"): a header of seven little-endian uint32
// values, then `frame_count` frames of `width` x `height` pixels each, rows
// top to bottom without padding. Pixels are blue, green, red (3 bytes) or
// one gray byte. The checks here read nothing but the header and the file's
// size, so that the widget, the asset tool and the fuzzer share them.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ANIM_IMAGE_FILE_MAGIC 105
#define ANIM_IMAGE_FILE_VERSION 0
#define ANIM_IMAGE_FILE_MAX_FPS 100
#define ANIM_IMAGE_FILE_HEADER_SIZE 28

typedef struct {
    uint32_t magic;
    uint32_t format_version;
    uint32_t fps;
    uint32_t bytes_per_pixel;  // 3: RGB888 (blue, green, red), 1: L8
    uint32_t width;
    uint32_t height;
    uint32_t frame_count;
} AnimImageFileHeader;

// The first rule a file breaks, in the order they are checked.
typedef enum {
    AnimImageFileOk = 0,
    AnimImageFileBadMagic,
    AnimImageFileBadVersion,
    AnimImageFileBadFps,
    AnimImageFileBadBytesPerPixel,
    AnimImageFileBadSize,
    AnimImageFileEmpty,  // no frames or no pixels: nothing to show
} AnimImageFileFault;

void anim_image_file_header_parse(const uint8_t bytes[ANIM_IMAGE_FILE_HEADER_SIZE],
                                  AnimImageFileHeader* header);
void anim_image_file_header_write(const AnimImageFileHeader* header,
                                  uint8_t bytes[ANIM_IMAGE_FILE_HEADER_SIZE]);

// width x height x bytes_per_pixel; SIZE_MAX when that does not fit.
size_t anim_image_file_frame_size(const AnimImageFileHeader* header);
// The header plus every frame; SIZE_MAX when that does not fit.
size_t anim_image_file_expected_size(const AnimImageFileHeader* header);

AnimImageFileFault anim_image_file_check(const AnimImageFileHeader* header, uint64_t file_size);

#ifdef __cplusplus
}
#endif
