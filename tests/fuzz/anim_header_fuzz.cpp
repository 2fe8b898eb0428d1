// libFuzzer harness for the animation file's header and size checks: the
// input is a whole ".anim" file. A file the checks accept must hold every
// frame the header promises, exactly, so the widget never reads past it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "anim_image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if(size < ANIM_IMAGE_FILE_HEADER_SIZE) return 0;
    AnimImageFileHeader header;
    anim_image_file_header_parse(data, &header);
    if(anim_image_file_check(&header, size) != AnimImageFileOk) return 0;

    const size_t frame_size = anim_image_file_frame_size(&header);
    if(frame_size == 0 || header.frame_count == 0 || header.fps > ANIM_IMAGE_FILE_MAX_FPS ||
       ANIM_IMAGE_FILE_HEADER_SIZE + frame_size * header.frame_count != size)
        abort();
    // The last byte of every frame, as the widget's reads would reach it.
    volatile uint8_t sink = 0;
    for(uint32_t i = 0; i < header.frame_count; i++)
        sink = sink + data[ANIM_IMAGE_FILE_HEADER_SIZE + (i + 1) * frame_size - 1];
    return 0;
}
