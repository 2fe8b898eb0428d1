/*
 * Converts between frame lists and the firmware's animation file, and between frame lists and
 * single strip pictures. Encoding checks every frame against the first, writes the fixed header
 * through anim_image_file_header_write and then appends the frames' pixels back to back. Decoding
 * lets anim_image_file_check judge the header against the file length before any pixel is read.
 * Pictures hold RGBA bytes, while the file stores blue, green, red or one gray byte per pixel and
 * no alpha.
 */
#include "anim_file.h"

namespace orvo::assets {

bool anim_encode(const std::vector<Picture>& frames,
                 uint32_t fps,
                 AnimFormat format,
                 std::vector<uint8_t>* anim,
                 std::string* error) {
    if(frames.empty()) {
        *error = "no frames";
        return false;
    }
    // Only the upper limit is checked here, so an fps of zero passes.
    if(fps > ANIM_IMAGE_FILE_MAX_FPS) {
        *error = "fps must be at most " + std::to_string(ANIM_IMAGE_FILE_MAX_FPS);
        return false;
    }
    // The first frame sets the size that every later frame must match.
    const uint32_t width = frames[0].width;
    const uint32_t height = frames[0].height;
    if(width == 0 || height == 0) {
        *error = "empty frames";
        return false;
    }
    for(size_t i = 0; i < frames.size(); i++) {
        const Picture& frame = frames[i];
        const std::string name = "frame " + std::to_string(i);
        if(frame.width != width || frame.height != height) {
            *error = name + " is " + std::to_string(frame.width) + "x" +
                     std::to_string(frame.height) + ", the first " + std::to_string(width) + "x" +
                     std::to_string(height);
            return false;
        }
        // Transparency is refused rather than dropped, because the file has no alpha channel.
        if(picture_has_alpha(frame)) {
            *error = name + " has transparency, which animations cannot keep";
            return false;
        }
        // L8 stores only the red byte, so frames must be opaque gray for the file to hold the same
        // picture.
        if(format == AnimFormat::L8 && !picture_is_opaque_gray(frame)) {
            *error = name + " is not gray, which l8 needs";
            return false;
        }
    }
    const AnimImageFileHeader header = {ANIM_IMAGE_FILE_MAGIC,
                                        ANIM_IMAGE_FILE_VERSION,
                                        fps,
                                        static_cast<uint32_t>(format),
                                        width,
                                        height,
                                        static_cast<uint32_t>(frames.size())};
    // The header is serialised in place into a zeroed prefix of fixed size. Reserving the expected
    // total afterwards avoids regrowth while the pixels are appended.
    anim->assign(ANIM_IMAGE_FILE_HEADER_SIZE, 0);
    anim_image_file_header_write(&header, anim->data());
    anim->reserve(anim_image_file_expected_size(&header));
    for(const Picture& frame : frames) {
        for(size_t i = 0; i < frame.rgba.size(); i += 4) {
            const uint8_t* p = &frame.rgba[i];
            if(format == AnimFormat::L8) {
                anim->push_back(p[0]);
            } else {
                // RGBA source bytes are stored in reverse order as blue, green, red, and
                // anim_decode swaps them back.
                anim->insert(anim->end(), {p[2], p[1], p[0]});
            }
        }
    }
    return true;
}

bool anim_decode(const std::vector<uint8_t>& anim,
                 AnimImageFileHeader* header,
                 std::vector<Picture>* frames,
                 std::string* error) {
    if(anim.size() < ANIM_IMAGE_FILE_HEADER_SIZE) {
        *error = "file too short for the header: " + std::to_string(anim.size()) + " bytes";
        return false;
    }
    anim_image_file_header_parse(anim.data(), header);
    // Every result except AnimImageFileOk returns an error, so the pixel loop below runs only
    // after the check has accepted the header against the file's length.
    switch(anim_image_file_check(header, anim.size())) {
    case AnimImageFileOk:
        break;
    case AnimImageFileBadMagic:
        *error = "bad magic " + std::to_string(header->magic) + ", not an animation file";
        return false;
    case AnimImageFileBadVersion:
        *error = "unknown format version " + std::to_string(header->format_version);
        return false;
    case AnimImageFileBadFps:
        *error = "fps " + std::to_string(header->fps) + " above 100";
        return false;
    case AnimImageFileBadBytesPerPixel:
        *error = "bytes per pixel " + std::to_string(header->bytes_per_pixel) + ", not 3 or 1";
        return false;
    case AnimImageFileBadSize:
        *error = "file size " + std::to_string(anim.size()) + ", the header needs " +
                 std::to_string(anim_image_file_expected_size(header));
        return false;
    case AnimImageFileEmpty:
        *error = "no frames or no pixels";
        return false;
    }
    // Frame f starts at the header size plus f times the frame size, and these reads carry no
    // bounds check of their own.
    const size_t frame_size = anim_image_file_frame_size(header);
    frames->clear();
    for(uint32_t f = 0; f < header->frame_count; f++) {
        Picture frame = picture_make(header->width, header->height);
        const uint8_t* in = &anim[ANIM_IMAGE_FILE_HEADER_SIZE + f * frame_size];
        for(size_t i = 0; i < size_t{header->width} * header->height; i++) {
            uint8_t* p = &frame.rgba[i * 4];
            if(header->bytes_per_pixel == 1) {
                // The single gray byte is spread over red, green and blue.
                p[0] = p[1] = p[2] = in[i];
            } else {
                p[0] = in[i * 3 + 2];
                p[1] = in[i * 3 + 1];
                p[2] = in[i * 3];
            }
            // The file stores no alpha, so every decoded pixel is opaque.
            p[3] = 255;
        }
        frames->push_back(std::move(frame));
    }
    return true;
}

bool strip_split(const Picture& strip,
                 uint32_t frame_width,
                 uint32_t frame_height,
                 std::vector<Picture>* frames,
                 std::string* error) {
    // A strip lies side by side when its height is one frame and its width a whole multiple of the
    // frame width. For example, a 96x32 strip with 32x32 frames gives three frames. A zero frame
    // size on the dividing side fails its test before the modulo. A strip that is exactly one
    // frame passes both tests and is read as a single side-by-side frame.
    const bool side_by_side =
        strip.height == frame_height && frame_width > 0 && strip.width % frame_width == 0;
    const bool stacked =
        strip.width == frame_width && frame_height > 0 && strip.height % frame_height == 0;
    if(!side_by_side && !stacked) {
        *error = "a " + std::to_string(strip.width) + "x" + std::to_string(strip.height) +
                 " strip does not hold whole " + std::to_string(frame_width) + "x" +
                 std::to_string(frame_height) + " frames in a row or a column";
        return false;
    }
    const uint32_t count = side_by_side ? strip.width / frame_width : strip.height / frame_height;
    frames->clear();
    for(uint32_t f = 0; f < count; f++) {
        Picture frame = picture_make(frame_width, frame_height);
        const uint32_t x0 = side_by_side ? f * frame_width : 0;
        const uint32_t y0 = side_by_side ? 0 : f * frame_height;
        for(uint32_t y = 0; y < frame_height; y++) {
            const uint8_t* row = strip.pixel(x0, y0 + y);
            // Each copy moves frame_width pixels of four bytes, starting at strip position (x0, y0
            // + y).
            std::copy(row, row + frame_width * 4, frame.pixel(0, y));
        }
        frames->push_back(std::move(frame));
    }
    return true;
}

// No size check is made, so every frame must have the first frame's size. The strip is count
// frames wide, or count frames tall when stacked, and an empty list gives a default Picture.
Picture strip_join(const std::vector<Picture>& frames, bool stacked) {
    if(frames.empty()) return {};
    const uint32_t width = frames[0].width;
    const uint32_t height = frames[0].height;
    const auto count = static_cast<uint32_t>(frames.size());
    Picture strip =
        stacked ? picture_make(width, height * count) : picture_make(width * count, height);
    for(uint32_t f = 0; f < count; f++) {
        for(uint32_t y = 0; y < height; y++) {
            const uint8_t* row = frames[f].pixel(0, y);
            std::copy(row, row + width * 4,
                      stacked ? strip.pixel(0, f * height + y) : strip.pixel(f * width, y));
        }
    }
    return strip;
}

}  // namespace orvo::assets
