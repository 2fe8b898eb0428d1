// Writes a 1-bit font as a C source in LVGL 9.2's text font format
// (lv_font_fmt_txt.h): the glyphs of a bitmap font file (read through
// FreeType) for the given code point ranges, plus symbols drawn from our own
// pixel descriptions (symbols.txt).
//
// fontgen --name N --source FILE --line-height H --base-line B --ranges R
//         [--symbols FILE --symbol-size small|medium|large --symbol-codes C]
//         [--advance-delta D] [--space-advance A] --out FILE.c
// Ranges and codes are comma-separated hexadecimal code points or A-B spans.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Glyph {
    uint32_t unicode = 0;
    int adv = 0;
    int w = 0;
    int h = 0;
    int ofs_x = 0;
    int ofs_y = 0;                  // baseline to the bottom of the box
    std::vector<std::string> rows;  // '#' set, '.' clear
};

struct Options {
    std::string name, source, ranges, out, symbols, symbol_size = "medium", symbol_codes;
    int line_height = 0, base_line = 0, advance_delta = 0;
    int space_advance = 0;  // > 0: add a blank U+0020 of this advance
};

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "fontgen: %s\n", why.c_str());
    std::exit(1);
}

std::vector<uint32_t> parse_codes(const std::string& text) {
    std::vector<uint32_t> codes;
    std::stringstream in(text);
    std::string item;
    while(std::getline(in, item, ',')) {
        if(item.empty()) continue;
        auto dash = item.find('-');
        uint32_t a = std::stoul(item.substr(0, dash), nullptr, 16);
        uint32_t b = dash == std::string::npos ? a : std::stoul(item.substr(dash + 1), nullptr, 16);
        for(uint32_t c = a; c <= b; c++)
            codes.push_back(c);
    }
    return codes;
}

// Pixel descriptions ("//" starts a comment): "symbol XXXX SIZE" then rows of '#' and '.', then
// "end".
std::map<std::string, std::vector<std::string>> read_symbols(const std::string& path) {
    std::map<std::string, std::vector<std::string>> art;
    std::ifstream in(path);
    if(!in) fail("cannot read " + path);
    std::string line;
    std::string key;
    while(std::getline(in, line)) {
        if(line.empty() || line.rfind("//", 0) == 0) continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if(word == "symbol") {
            std::string code, size;
            words >> code >> size;
            key = code + "/" + size;
            art[key];
        } else if(word == "end") {
            key.clear();
        } else if(!key.empty()) {
            art[key].push_back(line);
        }
    }
    return art;
}

std::vector<std::string> mirror(const std::vector<std::string>& rows) {
    std::vector<std::string> out = rows;
    for(auto& r : out)
        std::reverse(r.begin(), r.end());
    return out;
}

std::vector<std::string> transpose(const std::vector<std::string>& rows) {
    std::vector<std::string> out(rows.empty() ? 0 : rows[0].size(), std::string(rows.size(), '.'));
    for(size_t y = 0; y < rows.size(); y++) {
        for(size_t x = 0; x < rows[y].size(); x++)
            out[x][y] = rows[y][x];
    }
    return out;
}

std::vector<std::string> scale2(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for(const auto& r : rows) {
        std::string wide;
        for(char c : r)
            wide += std::string(2, c);
        out.push_back(wide);
        out.push_back(wide);
    }
    return out;
}

// The triangles U+25B6..U+25C3 come from the right-pointing ones: down is
// the transpose, left the mirror.
std::vector<std::string> symbol_art(const std::map<std::string, std::vector<std::string>>& art,
                                    uint32_t code,
                                    const std::string& size) {
    bool large = size == "large";
    std::string base_size = large ? "medium" : size;
    auto find = [&](uint32_t c) -> std::vector<std::string> {
        char key[32];
        std::snprintf(key, sizeof(key), "%04X/%s", c, base_size.c_str());
        auto it = art.find(key);
        return it == art.end() ? std::vector<std::string>{} : it->second;
    };
    std::vector<std::string> rows = find(code);
    if(rows.empty() && code >= 0x25BC && code <= 0x25BF)
        rows = transpose(find(code - 0x25BC + 0x25B6));
    if(rows.empty() && code >= 0x25C0 && code <= 0x25C3)
        rows = mirror(find(code - 0x25C0 + 0x25B6));
    if(rows.empty()) fail("no pixel description for a symbol");
    return large ? scale2(rows) : rows;
}

Glyph from_art(uint32_t code, const std::vector<std::string>& rows, const Options& opt) {
    Glyph g;
    g.unicode = code;
    g.rows = rows;
    g.h = static_cast<int>(rows.size());
    g.w = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    g.adv = g.w + 1;
    int ascent = opt.line_height - opt.base_line;
    g.ofs_y = std::max(0, (ascent - g.h) / 2);
    return g;
}

Glyph from_face(FT_Face face, uint32_t code, const Options& opt) {
    FT_UInt index = FT_Get_Char_Index(face, code);
    if(index == 0) fail("the source font has no glyph for a requested code point");
    if(FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
        fail("glyph load failed");
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    Glyph g;
    g.unicode = code;
    g.adv = static_cast<int>(slot->advance.x >> 6) + opt.advance_delta;
    g.w = static_cast<int>(bm.width);
    g.h = static_cast<int>(bm.rows);
    g.ofs_x = slot->bitmap_left;
    g.ofs_y = slot->bitmap_top - g.h;
    for(int y = 0; y < g.h; y++) {
        std::string row;
        for(int x = 0; x < g.w; x++) {
            const unsigned char* line = bm.buffer + y * bm.pitch;
            bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (line[x / 8] & (0x80 >> (x % 8))) != 0
                                                          : line[x] > 127;
            row += on ? '#' : '.';
        }
        g.rows.push_back(row);
    }
    // Drop blank rows and columns around the ink.
    while(!g.rows.empty() && g.rows.back().find('#') == std::string::npos) {
        g.rows.pop_back();
        g.h--;
        g.ofs_y++;
    }
    while(!g.rows.empty() && g.rows.front().find('#') == std::string::npos) {
        g.rows.erase(g.rows.begin());
        g.h--;
    }
    if(g.rows.empty()) {
        g.w = 0;
        g.h = 0;
        g.ofs_x = 0;
        g.ofs_y = 0;
    } else {
        while(g.w > 0 && std::all_of(g.rows.begin(), g.rows.end(), [&](const std::string& r) {
                  return r[static_cast<size_t>(g.w) - 1] == '.';
              })) {
            for(auto& r : g.rows)
                r.pop_back();
            g.w--;
        }
        while(g.w > 0 && std::all_of(g.rows.begin(), g.rows.end(),
                                     [](const std::string& r) { return r[0] == '.'; })) {
            for(auto& r : g.rows)
                r.erase(r.begin());
            g.w--;
            g.ofs_x++;
        }
    }
    return g;
}

// One character map over glyphs first .. first + count - 1 (sorted by code).
struct Cmap {
    enum Type { kFormat0Full, kSparseTiny, kFormat0Tiny } type;
    size_t first;
    size_t count;
};

bool contiguous(const std::vector<Glyph>& glyphs, size_t first, size_t count) {
    return glyphs[first + count - 1].unicode - glyphs[first].unicode == count - 1;
}

// A run of consecutive codes gets a map of its own that needs no list
// (FORMAT0_TINY) once it is long enough to be worth one. The codes between
// such runs share a map: a table of one byte a code over their span where
// the codes are dense (FORMAT0_FULL), else a sorted list of two bytes a code
// (SPARSE_TINY). Glyph ids follow the code order, so no map needs the
// per-code glyph offsets of SPARSE_FULL.
std::vector<Cmap> plan_cmaps(const std::vector<Glyph>& glyphs) {
    constexpr size_t kMinTinyRun = 8;
    constexpr uint32_t kMaxSpan = 0xFFFF;  // range_length and list entries are 16 bits
    std::vector<Cmap> maps;
    auto close_group = [&](size_t first, size_t count) {
        if(count == 0) return;
        uint32_t span = glyphs[first + count - 1].unicode - glyphs[first].unicode + 1;
        Cmap::Type type = Cmap::kSparseTiny;
        if(contiguous(glyphs, first, count))
            type = Cmap::kFormat0Tiny;
        else if(span < 2 * count && count <= 256)
            type = Cmap::kFormat0Full;
        maps.push_back({type, first, count});
    };
    size_t group = 0;
    for(size_t i = 0; i < glyphs.size();) {
        size_t run = 1;
        while(i + run < glyphs.size() && glyphs[i + run].unicode == glyphs[i].unicode + run)
            run++;
        if(run >= kMinTinyRun) {
            close_group(group, i - group);
            maps.push_back({Cmap::kFormat0Tiny, i, run});
            group = i + run;
        } else if(glyphs[i + run - 1].unicode - glyphs[group].unicode >= kMaxSpan) {
            close_group(group, i - group);
            group = i;
        }
        i += run;
    }
    close_group(group, glyphs.size() - group);
    return maps;
}

// The glyph's pixels as one bit stream, most significant bit first, rows
// not padded.
std::vector<uint8_t> pack_bits(const Glyph& g) {
    std::vector<uint8_t> bytes(static_cast<size_t>(g.w * g.h + 7) / 8, 0);
    size_t bit = 0;
    for(const auto& row : g.rows) {
        for(int x = 0; x < g.w; x++, bit++) {
            if(row[static_cast<size_t>(x)] == '#')
                bytes[bit / 8] |= static_cast<uint8_t>(0x80U >> (bit % 8));
        }
    }
    return bytes;
}

std::string utf8(uint32_t code) {
    std::string s;
    if(code < 0x80) {
        s += static_cast<char>(code);
    } else if(code < 0x800) {
        s += static_cast<char>(0xC0 | (code >> 6));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (code >> 12));
        s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    }
    return s;
}

std::string hex(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof(text), "0x%x", v);
    return text;
}

std::string upper(std::string s) {
    for(char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Writes the bitmaps and returns each glyph's offset into them.
std::vector<size_t> write_bitmaps(std::ostream& out, const std::vector<Glyph>& glyphs) {
    std::vector<size_t> offsets;
    size_t offset = 0;
    out << "static LV_ATTRIBUTE_LARGE_CONST const uint8_t glyph_bitmap[] = {\n";
    for(const Glyph& g : glyphs) {
        offsets.push_back(offset);
        char code[16];
        std::snprintf(code, sizeof(code), "U+%04X", g.unicode);
        std::vector<uint8_t> bytes = pack_bits(g);
        if(bytes.empty()) continue;
        out << "    /* " << code << " \"" << utf8(g.unicode) << "\" */\n   ";
        for(size_t i = 0; i < bytes.size(); i++)
            out << (i && i % 12 == 0 ? "\n    " : " ") << hex(bytes[i]) << ",";
        out << "\n\n";
        offset += bytes.size();
    }
    if(offset == 0) out << "    0x0,\n";
    out << "};\n\n";
    return offsets;
}

void write_glyph_dsc(std::ostream& out,
                     const std::vector<Glyph>& glyphs,
                     const std::vector<size_t>& offsets) {
    out << "static const lv_font_fmt_txt_glyph_dsc_t glyph_dsc[] = {\n";
    out << "    {.bitmap_index = 0, .adv_w = 0, .box_w = 0, .box_h = 0, .ofs_x = 0, .ofs_y = 0} /* "
           "id "
           "= 0 reserved */,\n";
    for(size_t i = 0; i < glyphs.size(); i++) {
        const Glyph& g = glyphs[i];
        if(g.adv < 0 || g.adv > 255 || g.w > 255 || g.h > 255 || g.ofs_x < -128 || g.ofs_x > 127 ||
           g.ofs_y < -128 || g.ofs_y > 127 || offsets[i] >= (1U << 20))
            fail("a glyph does not fit the glyph table's fields");
        out << "    {.bitmap_index = " << offsets[i] << ", .adv_w = " << g.adv * 16
            << ", .box_w = " << g.w << ", .box_h = " << g.h << ", .ofs_x = " << g.ofs_x
            << ", .ofs_y = " << g.ofs_y << "},\n";
    }
    out << "};\n\n";
}

void write_cmaps(std::ostream& out, const std::vector<Glyph>& glyphs) {
    std::vector<Cmap> maps = plan_cmaps(glyphs);
    for(size_t m = 0; m < maps.size(); m++) {
        const Cmap& map = maps[m];
        uint32_t start = glyphs[map.first].unicode;
        if(map.type == Cmap::kFormat0Tiny) continue;
        bool full = map.type == Cmap::kFormat0Full;
        out << (full ? "static const uint8_t glyph_id_ofs_list_"
                     : "static const uint16_t unicode_list_")
            << m << "[] = {\n   ";
        uint32_t span = glyphs[map.first + map.count - 1].unicode - start + 1;
        size_t n = full ? span : map.count;
        std::vector<unsigned> values(n, 0);
        for(size_t i = 0; i < map.count; i++) {
            uint32_t rcp = glyphs[map.first + i].unicode - start;
            if(full)
                values[rcp] = static_cast<unsigned>(i);
            else
                values[i] = rcp;
        }
        for(size_t i = 0; i < n; i++)
            out << (i && i % 8 == 0 ? "\n    " : " ") << hex(values[i]) << (i + 1 < n ? "," : "");
        out << "\n};\n\n";
    }
    out << "static const lv_font_fmt_txt_cmap_t cmaps[] = {\n";
    for(size_t m = 0; m < maps.size(); m++) {
        const Cmap& map = maps[m];
        uint32_t start = glyphs[map.first].unicode;
        uint32_t span = glyphs[map.first + map.count - 1].unicode - start + 1;
        std::string list = "NULL", ofs = "NULL", type = "LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY";
        size_t length = 0;
        if(map.type == Cmap::kFormat0Full) {
            ofs = "glyph_id_ofs_list_" + std::to_string(m);
            length = span;
            type = "LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL";
        } else if(map.type == Cmap::kSparseTiny) {
            list = "unicode_list_" + std::to_string(m);
            length = map.count;
            type = "LV_FONT_FMT_TXT_CMAP_SPARSE_TINY";
        }
        out << "    {\n        .range_start = " << start << ", .range_length = " << span
            << ", .glyph_id_start = " << map.first + 1 << ",\n        .unicode_list = " << list
            << ", .glyph_id_ofs_list = " << ofs << ", .list_length = " << length
            << ", .type = " << type << "\n    },\n";
    }
    out << "};\n\n";
}

// The same C form as LVGL's font converter writes for its "lvgl" format, so
// the file builds against LVGL 9.2 itself as well as against our subset.
void write_font(const Options& opt, const std::vector<Glyph>& glyphs) {
    std::ofstream out(opt.out);
    if(!out) fail("cannot write " + opt.out);
    std::string guard = upper(opt.name);
    out << "/*\n * " << opt.name << ": generated by fontgen from " << opt.source
        << "; do not edit.\n * Line height " << opt.line_height << ", base line " << opt.base_line
        << ", 1 bit per pixel.\n */\n\n";
    out << "#ifdef LV_LVGL_H_INCLUDE_SIMPLE\n#include \"lvgl.h\"\n#else\n#include "
           "\"lvgl/lvgl.h\"\n#endif\n\n";
    out << "#ifndef " << guard << "\n#define " << guard << " 1\n#endif\n\n#if " << guard << "\n\n";
    std::vector<size_t> offsets = write_bitmaps(out, glyphs);
    write_glyph_dsc(out, glyphs, offsets);
    write_cmaps(out, glyphs);
    out << "static const lv_font_fmt_txt_dsc_t font_dsc = {\n"
           "    .glyph_bitmap = glyph_bitmap,\n"
           "    .glyph_dsc = glyph_dsc,\n"
           "    .cmaps = cmaps,\n"
           "    .kern_dsc = NULL,\n"
           "    .kern_scale = 0,\n"
           "    .cmap_num = "
        << plan_cmaps(glyphs).size()
        << ",\n"
           "    .bpp = 1,\n"
           "    .kern_classes = 0,\n"
           "    .bitmap_format = 0,\n};\n\n";
    out << "const lv_font_t " << opt.name
        << " = {\n"
           "    .get_glyph_dsc = lv_font_get_glyph_dsc_fmt_txt,\n"
           "    .get_glyph_bitmap = lv_font_get_bitmap_fmt_txt,\n"
           "    .line_height = "
        << opt.line_height << ",\n    .base_line = " << opt.base_line
        << ", /* from the bottom of the line */\n"
           "    .subpx = LV_FONT_SUBPX_NONE,\n"
           "    .underline_position = 0,\n"
           "    .underline_thickness = 0,\n"
           "    .dsc = &font_dsc,\n"
           "    .fallback = NULL,\n"
           "    .user_data = NULL,\n};\n\n";
    out << "#endif /* " << guard << " */\n";
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    for(int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        std::string value = argv[i + 1];
        if(key == "--name")
            opt.name = value;
        else if(key == "--source")
            opt.source = value;
        else if(key == "--line-height")
            opt.line_height = std::stoi(value);
        else if(key == "--base-line")
            opt.base_line = std::stoi(value);
        else if(key == "--ranges")
            opt.ranges = value;
        else if(key == "--symbols")
            opt.symbols = value;
        else if(key == "--symbol-size")
            opt.symbol_size = value;
        else if(key == "--symbol-codes")
            opt.symbol_codes = value;
        else if(key == "--advance-delta")
            opt.advance_delta = std::stoi(value);
        else if(key == "--space-advance")
            opt.space_advance = std::stoi(value);
        else if(key == "--out")
            opt.out = value;
        else
            fail("unknown option " + key);
    }
    if(opt.name.empty() || opt.source.empty() || opt.out.empty() || opt.line_height <= 0)
        fail("missing options");

    FT_Library lib;
    FT_Face face;
    if(FT_Init_FreeType(&lib) || FT_New_Face(lib, opt.source.c_str(), 0, &face))
        fail("cannot open " + opt.source);
    if(face->num_fixed_sizes > 0) FT_Select_Size(face, 0);

    std::vector<Glyph> glyphs;
    for(uint32_t code : parse_codes(opt.ranges))
        glyphs.push_back(from_face(face, code, opt));
    if(!opt.symbol_codes.empty()) {
        auto art = read_symbols(opt.symbols);
        for(uint32_t code : parse_codes(opt.symbol_codes)) {
            glyphs.push_back(from_art(code, symbol_art(art, code, opt.symbol_size), opt));
        }
    }
    if(opt.space_advance > 0) {
        Glyph space;
        space.unicode = ' ';
        space.adv = opt.space_advance;
        glyphs.push_back(space);
    }
    std::sort(glyphs.begin(), glyphs.end(),
              [](const Glyph& a, const Glyph& b) { return a.unicode < b.unicode; });
    write_font(opt, glyphs);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}
