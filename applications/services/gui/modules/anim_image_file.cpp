/*
 * Reads, writes and checks the .anim header with plain byte arithmetic, so results do not depend
 * on the host's byte order or struct layout. Size arithmetic saturates at SIZE_MAX instead of
 * wrapping. anim_image_file_check treats that value as a bad size, so a header whose product
 * overflows can never match a real file's length.
 */
#include "anim_image_file.h"

namespace {

// Little-endian: the bytes 01 02 00 00 give 1 + 2 x 256 = 513.
uint32_t get_u32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The inverse of get_u32: 513 is written as 01 02 00 00.
void put_u32(uint32_t value, uint8_t* bytes) {
    for(int i = 0; i < 4; i++)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Saturates at SIZE_MAX, which no real file reaches.
size_t multiply(size_t a, size_t b) {
    size_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? SIZE_MAX : product;
}

}  // namespace

extern "C" {

// The seven fields sit at 4-byte steps in declaration order and fill the 28-byte header.
void anim_image_file_header_parse(const uint8_t bytes[ANIM_IMAGE_FILE_HEADER_SIZE],
                                  AnimImageFileHeader* header) {
    header->magic = get_u32(bytes);
    header->format_version = get_u32(bytes + 4);
    header->fps = get_u32(bytes + 8);
    header->bytes_per_pixel = get_u32(bytes + 12);
    header->width = get_u32(bytes + 16);
    header->height = get_u32(bytes + 20);
    header->frame_count = get_u32(bytes + 24);
}

void anim_image_file_header_write(const AnimImageFileHeader* header,
                                  uint8_t bytes[ANIM_IMAGE_FILE_HEADER_SIZE]) {
    put_u32(header->magic, bytes);
    put_u32(header->format_version, bytes + 4);
    put_u32(header->fps, bytes + 8);
    put_u32(header->bytes_per_pixel, bytes + 12);
    put_u32(header->width, bytes + 16);
    put_u32(header->height, bytes + 20);
    put_u32(header->frame_count, bytes + 24);
}

size_t anim_image_file_frame_size(const AnimImageFileHeader* header) {
    // 10 x 10 pixels at 3 bytes give 300. With bytes_per_pixel 3 or 1, a saturated inner product
    // stays SIZE_MAX through the outer one.
    return multiply(multiply(header->width, header->height), header->bytes_per_pixel);
}

size_t anim_image_file_expected_size(const AnimImageFileHeader* header) {
    // Ten 300-byte frames plus the 28-byte header give 3028.
    const size_t frames = multiply(anim_image_file_frame_size(header), header->frame_count);
    return frames > SIZE_MAX - ANIM_IMAGE_FILE_HEADER_SIZE ? SIZE_MAX
                                                           : frames + ANIM_IMAGE_FILE_HEADER_SIZE;
}

AnimImageFileFault anim_image_file_check(const AnimImageFileHeader* header, uint64_t file_size) {
    if(header->magic != ANIM_IMAGE_FILE_MAGIC) return AnimImageFileBadMagic;
    if(header->format_version != ANIM_IMAGE_FILE_VERSION) return AnimImageFileBadVersion;
    // An fps of 0 passes; the widget then steps at every render tick.
    if(header->fps > ANIM_IMAGE_FILE_MAX_FPS) return AnimImageFileBadFps;
    if(header->bytes_per_pixel != 3 && header->bytes_per_pixel != 1)
        return AnimImageFileBadBytesPerPixel;
    const size_t expected = anim_image_file_expected_size(header);
    // SIZE_MAX is ruled out before the comparison, so a saturated header cannot pass by matching a
    // file's length. Size is checked before emptiness, so a zero-frame header with bytes after it
    // is BadSize.
    if(expected == SIZE_MAX || file_size != expected) return AnimImageFileBadSize;
    // Reached only when the frames total zero bytes: no frames, or a width or height of zero.
    if(expected == ANIM_IMAGE_FILE_HEADER_SIZE) return AnimImageFileEmpty;
    return AnimImageFileOk;
}

}  // extern "C"
