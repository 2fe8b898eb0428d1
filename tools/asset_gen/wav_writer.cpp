/*
 * Builds a complete WAV file in memory, a RIFF header with a 16-byte PCM fmt chunk and one data
 * chunk, then writes it out with one stream write. The helpers append integers least significant
 * byte first, as RIFF requires.
 */
#include "wav_writer.h"

#include <fstream>
#include <string_view>

namespace asset_gen {
namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for(int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_tag(std::vector<uint8_t>& out, std::string_view tag) {
    out.insert(out.end(), tag.begin(), tag.end());
}

}  // namespace

bool write_wav(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
    const uint32_t data_size = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    put_tag(out, "RIFF");
    // The RIFF size counts everything after its own field: the WAVE tag, the 24-byte fmt chunk and
    // the 8-byte data chunk header (36 bytes) plus the samples. One second of 44,100 samples gives
    // 36 + 88,200.
    put_u32(out, 36 + data_size);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, 1);  // PCM
    put_u16(out, 1);  // mono
    put_u32(out, kSampleRate);
    // Byte rate and block align follow from mono 16-bit samples: two bytes per frame, so 88,200
    // bytes per second at 44,100 Hz.
    put_u32(out, kSampleRate * 2);
    put_u16(out, 2);
    put_u16(out, 16);
    put_tag(out, "data");
    put_u32(out, data_size);
    // Each sample's two's-complement bits are reinterpreted as unsigned before being split into
    // bytes, so -1 is written as ff ff.
    for(int16_t s : samples)
        put_u16(out, static_cast<uint16_t>(s));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

}  // namespace asset_gen
