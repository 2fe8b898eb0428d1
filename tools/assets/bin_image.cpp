/*
 * Encodes pictures into LVGL's uncompressed binary image layout and decodes them back, for ten
 * colour formats listed in one table of numbers, names and bits per pixel. Encoding writes the
 * 12-byte header, then a palette for indexed formats built in order of first appearance, then rows
 * padded to a whole-byte stride. Decoding checks the header and the file length first, then maps
 * each pixel back to RGBA. Both directions share the little-endian helpers and the bit packing of
 * palette indices.
 */
#include "bin_image.h"

#include <array>
#include <map>

namespace orvo::assets {

namespace {

constexpr uint8_t kMagic = 0x19;
constexpr size_t kHeaderSize = 12;
constexpr uint16_t kFlagCompressed = 0x0008;

struct FormatInfo {
    BinFormat format;
    const char* name;
    uint8_t bpp;
};

// Every name and format-number lookup goes through this table, so bin_decode refuses a format
// number that is not listed here.
constexpr std::array<FormatInfo, 10> kFormats = {{
    {BinFormat::L8, "l8", 8},
    {BinFormat::I1, "i1", 1},
    {BinFormat::I2, "i2", 2},
    {BinFormat::I4, "i4", 4},
    {BinFormat::I8, "i8", 8},
    {BinFormat::A8, "a8", 8},
    {BinFormat::RGB888, "rgb888", 24},
    {BinFormat::ARGB8888, "argb8888", 32},
    {BinFormat::XRGB8888, "xrgb8888", 32},
    {BinFormat::RGB565, "rgb565", 16},
}};

// A linear search by format number that returns nullptr when the number is not listed.
const FormatInfo* info_of(uint8_t cf) {
    for(const FormatInfo& info : kFormats) {
        if(static_cast<uint8_t>(info.format) == cf) return &info;
    }
    return nullptr;
}

// This relies on I1 to I8 being the consecutive numbers 0x07 to 0x0A.
bool is_indexed(BinFormat format) {
    return format >= BinFormat::I1 && format <= BinFormat::I8;
}

// Only the low 16 bits of value are written, least significant byte first.
void put_u16(std::vector<uint8_t>* out, uint32_t value) {
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

uint16_t get_u16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Bytes per row, rounded up to a whole byte: a 10-pixel row takes (10 + 7) / 8 = 2 bytes at 1 bpp
// and 30 bytes at 24 bpp.
uint32_t stride_of(uint32_t width, uint8_t bpp) {
    return (width * bpp + 7) / 8;
}

// Packs the pixels' palette indices, leftmost pixel in the top bits.
void put_index(uint8_t* row, uint32_t x, uint8_t bpp, uint8_t index) {
    // Worked example at 2 bpp with x = 5: bit = 10, so the index lands in byte 1, shifted left by
    // 8 - 2 - 2 = 4, into bits 5 and 4.
    const uint32_t bit = x * bpp;
    row[bit / 8] |= static_cast<uint8_t>(index << (8 - bpp - bit % 8));
}

// The mask keeps bpp bits; at 4 bpp it is (1 << 4) - 1 = 0x0F.
uint8_t get_index(const uint8_t* row, uint32_t x, uint8_t bpp) {
    const uint32_t bit = x * bpp;
    return static_cast<uint8_t>((row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1));
}

// The whole RGBA value forms one key, so two colours get separate palette entries whenever any
// channel differs, alpha included.
uint32_t rgba_key(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

std::optional<BinFormat> bin_format_from_name(const std::string& name) {
    for(const FormatInfo& info : kFormats) {
        if(name == info.name) return info.format;
    }
    return std::nullopt;
}

// Every BinFormat enumerator appears in kFormats, so the lookup finds an entry for each of them.
const char* bin_format_name(BinFormat format) {
    return info_of(static_cast<uint8_t>(format))->name;
}

BinFormat bin_format_for(const Picture& picture) {
    // Alpha is tested first, so a translucent gray picture becomes ARGB8888, not L8.
    if(picture_has_alpha(picture)) return BinFormat::ARGB8888;
    return picture_is_opaque_gray(picture) ? BinFormat::L8 : BinFormat::RGB888;
}

bool bin_encode(const Picture& picture,
                BinFormat format,
                std::vector<uint8_t>* bin,
                std::string* error) {
    const FormatInfo* info = info_of(static_cast<uint8_t>(format));
    // Width and height go into 16-bit header fields, which sets the 65535 limit.
    if(picture.width == 0 || picture.height == 0 || picture.width > 0xFFFF ||
       picture.height > 0xFFFF) {
        *error = "picture size must be 1 to 65535 pixels a side";
        return false;
    }
    // These three formats have no alpha byte, and XRGB8888's fourth byte is always written as
    // 0xFF. A transparent picture is therefore refused instead of being made opaque.
    if((format == BinFormat::RGB888 || format == BinFormat::XRGB8888 ||
        format == BinFormat::RGB565) &&
       picture_has_alpha(picture)) {
        *error = std::string("the picture has transparency, which ") + info->name +
                 " cannot keep (use argb8888)";
        return false;
    }
    if(format == BinFormat::L8 && !picture_is_opaque_gray(picture)) {
        *error = "l8 needs an opaque gray picture";
        return false;
    }
    const uint32_t stride = stride_of(picture.width, info->bpp);
    // The header holds the magic, the format number, zero flags, width, height, stride and two
    // zero bytes, 12 bytes in all.
    bin->clear();
    bin->push_back(kMagic);
    bin->push_back(static_cast<uint8_t>(format));
    put_u16(bin, 0);
    put_u16(bin, picture.width);
    put_u16(bin, picture.height);
    put_u16(bin, stride);
    put_u16(bin, 0);

    std::map<uint32_t, uint8_t> palette;
    // The palette always has 2^bpp entries of four bytes, with unused entries left zero; for
    // example, I4 writes 16 entries, 64 bytes.
    if(is_indexed(format)) {
        const size_t entries = size_t{1} << info->bpp;
        std::vector<uint8_t> table(entries * 4, 0);
        for(size_t i = 0; i < picture.rgba.size(); i += 4) {
            const uint8_t* p = &picture.rgba[i];
            // Colours take indices in order of first appearance, scanning rows from the top left.
            // Encoding fails only when a new colour arrives after the palette is full, so exactly
            // 2^bpp colours still fit.
            if(palette.contains(rgba_key(p))) continue;
            if(palette.size() == entries) {
                *error = std::string("more than ") + std::to_string(entries) + " colours for " +
                         info->name;
                return false;
            }
            const size_t index = palette.size();
            palette[rgba_key(p)] = static_cast<uint8_t>(index);
            // Palette entries are stored blue, green, red, alpha.
            table[index * 4] = p[2];
            table[index * 4 + 1] = p[1];
            table[index * 4 + 2] = p[0];
            table[index * 4 + 3] = p[3];
        }
        bin->insert(bin->end(), table.begin(), table.end());
    }

    std::vector<uint8_t> row(stride);
    for(uint32_t y = 0; y < picture.height; y++) {
        // The row must be cleared for each line, because put_index ORs its bits into it.
        std::fill(row.begin(), row.end(), 0);
        for(uint32_t x = 0; x < picture.width; x++) {
            const uint8_t* p = picture.pixel(x, y);
            // This is the pixel's byte offset. The indexed formats do not use it, since put_index
            // places their bits itself.
            uint8_t* out = &row[x * info->bpp / 8];
            switch(format) {
            case BinFormat::L8:
                out[0] = p[0];
                break;
            case BinFormat::A8:
                out[0] = p[3];
                break;
            case BinFormat::RGB888:
            case BinFormat::ARGB8888:
            case BinFormat::XRGB8888:
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                if(format != BinFormat::RGB888)
                    out[3] = format == BinFormat::ARGB8888 ? p[3] : 0xFF;
                break;
            case BinFormat::RGB565: {
                // Keeps the top 5, 6 and 5 bits of red, green and blue, stored low byte first. For
                // example, pure red ff0000 gives 0xF800, written as 00 f8.
                const uint32_t value = (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3;
                out[0] = static_cast<uint8_t>(value);
                out[1] = static_cast<uint8_t>(value >> 8);
                break;
            }
            // Only the four indexed formats reach this case, and their colours are all in the
            // palette built above.
            default:
                put_index(row.data(), x, info->bpp, palette[rgba_key(p)]);
                break;
            }
        }
        bin->insert(bin->end(), row.begin(), row.end());
    }
    return true;
}

bool bin_decode(const std::vector<uint8_t>& bin,
                Picture* picture,
                BinFormat* format,
                std::string* error) {
    if(bin.size() < kHeaderSize || bin[0] != kMagic) {
        *error = "not an LVGL image file (no 0x19 header)";
        return false;
    }
    const FormatInfo* info = info_of(bin[1]);
    if(!info) {
        *error = "unsupported colour format " + std::to_string(bin[1]);
        return false;
    }
    // The flags sit at bytes 2 and 3, and only the compressed bit is examined.
    if(get_u16(&bin[2]) & kFlagCompressed) {
        *error = "compressed images are not supported";
        return false;
    }
    const uint32_t width = get_u16(&bin[4]);
    const uint32_t height = get_u16(&bin[6]);
    uint32_t stride = get_u16(&bin[8]);
    // A zero stride is taken as the packed minimum. A larger stride is accepted, and the padding
    // at the end of each row is skipped.
    if(stride == 0) stride = stride_of(width, info->bpp);
    if(width == 0 || height == 0 || stride < stride_of(width, info->bpp)) {
        *error = "bad size in the header";
        return false;
    }
    // Indexed formats carry a full palette of 2^bpp four-byte entries, 4 << bpp bytes; for
    // example, 1024 bytes for I8.
    const size_t palette_size = is_indexed(info->format) ? (size_t{4} << info->bpp) : 0;
    // need is a minimum, so any bytes past it are ignored.
    const size_t need = kHeaderSize + palette_size + size_t{stride} * height;
    if(bin.size() < need) {
        *error = "file too short: " + std::to_string(bin.size()) + " bytes, the header needs " +
                 std::to_string(need);
        return false;
    }
    *format = info->format;
    *picture = picture_make(width, height);
    const uint8_t* palette = &bin[kHeaderSize];
    for(uint32_t y = 0; y < height; y++) {
        const uint8_t* row = &bin[kHeaderSize + palette_size + size_t{y} * stride];
        for(uint32_t x = 0; x < width; x++) {
            uint8_t* p = picture->pixel(x, y);
            const uint8_t* in = &row[x * info->bpp / 8];
            switch(info->format) {
            case BinFormat::L8:
                p[0] = p[1] = p[2] = in[0];
                p[3] = 255;
                break;
            case BinFormat::A8:
                // A8 keeps only alpha, so the colour reads back as black.
                p[0] = p[1] = p[2] = 0;
                p[3] = in[0];
                break;
            case BinFormat::RGB888:
            case BinFormat::ARGB8888:
            case BinFormat::XRGB8888:
                p[0] = in[2];
                p[1] = in[1];
                p[2] = in[0];
                p[3] = info->format == BinFormat::ARGB8888 ? in[3] : 255;
                break;
            case BinFormat::RGB565: {
                const uint32_t value = get_u16(in);
                // Each channel is widened to eight bits by repeating its top bits, so 0x1F becomes
                // 0xFF and 0 stays 0.
                const uint32_t r = value >> 11, g = (value >> 5) & 0x3F, b = value & 0x1F;
                p[0] = static_cast<uint8_t>(r << 3 | r >> 2);
                p[1] = static_cast<uint8_t>(g << 2 | g >> 4);
                p[2] = static_cast<uint8_t>(b << 3 | b >> 2);
                p[3] = 255;
                break;
            }
            default: {
                // get_index masks the index to bpp bits, so it always falls inside the 2^bpp-entry
                // palette.
                const uint8_t* entry = &palette[get_index(row, x, info->bpp) * 4];
                p[0] = entry[2];
                p[1] = entry[1];
                p[2] = entry[0];
                p[3] = entry[3];
                break;
            }
            }
        }
    }
    return true;
}

}  // namespace orvo::assets
