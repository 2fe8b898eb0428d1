// Writes a 1-bit font as C tables for the LVGL subset: the glyphs of a
// bitmap font file (read through FreeType) for the given code point ranges,
// plus symbols drawn from our own pixel descriptions (symbols.txt).
//
// fontgen --name N --source FILE --line-height H --base-line B --ranges R
//         [--symbols FILE --symbol-size small|medium|large --symbol-codes C]
//         [--advance-delta D] --out FILE.c
// Ranges and codes are comma-separated hexadecimal code points or A-B spans.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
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

void write_font(const Options& opt, const std::vector<Glyph>& glyphs) {
    std::ofstream out(opt.out);
    if(!out) fail("cannot write " + opt.out);
    out << "/* Generated by fontgen from " << opt.source << "; do not edit. */\n";
    out << "#include \"lvgl.h\"\n\n";
    out << "static const uint8_t bitmaps[] = {\n";
    std::vector<size_t> offsets;
    size_t offset = 0;
    for(const Glyph& g : glyphs) {
        offsets.push_back(offset);
        out << "    /* U+" << std::hex << g.unicode << std::dec << " */";
        for(const auto& row : g.rows) {
            for(int x = 0; x < g.w; x += 8) {
                unsigned byte = 0;
                for(int b = 0; b < 8 && x + b < g.w; b++) {
                    if(row[static_cast<size_t>(x + b)] == '#') byte |= 0x80U >> b;
                }
                out << " " << byte << ",";
                offset++;
            }
        }
        out << "\n";
    }
    out << "    0,\n};\n\n";
    out << "static const lv_font_table_glyph_t glyphs[] = {\n";
    for(size_t i = 0; i < glyphs.size(); i++) {
        const Glyph& g = glyphs[i];
        out << "    {" << g.unicode << ", " << offsets[i] << ", " << g.adv << ", " << g.w << ", "
            << g.h << ", " << g.ofs_x << ", " << g.ofs_y << "},\n";
    }
    out << "};\n\n";
    out << "static const lv_font_table_dsc_t dsc = {glyphs, " << glyphs.size() << ", bitmaps};\n\n";
    out << "const lv_font_t " << opt.name
        << " = {lv_font_table_get_glyph_dsc, lv_font_table_get_glyph_bitmap, " << opt.line_height
        << ", " << opt.base_line << ", 0, 0, &dsc, NULL, NULL};\n";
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
    std::sort(glyphs.begin(), glyphs.end(),
              [](const Glyph& a, const Glyph& b) { return a.unicode < b.unicode; });
    write_font(opt, glyphs);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}
