/*
 * Pulls the raw sample bytes out of a WAV and wraps raw samples back into one. wav_to_snd walks
 * the RIFF chunks after the 12-byte header, checks the "fmt " chunk against the one accepted
 * shape, and returns the body of the first "data" chunk that follows it. snd_to_wav writes a fixed
 * 44-byte header for that same shape in front of the samples. Every multi-byte field is
 * little-endian and goes through the helpers below.
 */
#include "sound_file.h"

#include <cstring>

namespace orvo::assets {

namespace {

uint32_t read_u32(const uint8_t* p) {
    // p[3] is widened before the shift because p[3] << 24 done in int would overflow into the sign
    // bit for values of 128 and up.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t read_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for(int i = 0; i < 4; i++)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_tag(std::vector<uint8_t>& out, const char* tag) {
    for(int i = 0; i < 4; i++)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

bool wav_to_snd(const std::vector<uint8_t>& wav, std::vector<uint8_t>* snd, std::string* error) {
    if(wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 ||
       std::memcmp(wav.data() + 8, "WAVE", 4) != 0) {
        *error = "not a WAV file";
        return false;
    }
    bool format_seen = false;
    size_t at = 12;
    // Chunks: an id, a size, the body, padded to an even length.
    while(at + 8 <= wav.size()) {
        const uint8_t* chunk = wav.data() + at;
        const uint32_t size = read_u32(chunk + 4);
        // Written as a subtraction from the remaining length so a huge size cannot wrap an
        // addition; the loop condition guarantees at + 8 <= wav.size().
        if(size > wav.size() - at - 8) {
            *error = "a chunk runs past the end of the file";
            return false;
        }
        const uint8_t* body = chunk + 8;
        if(std::memcmp(chunk, "fmt ", 4) == 0) {
            if(size < 16) {
                *error = "the format chunk is too short";
                return false;
            }
            // Offsets inside the format body: encoding at 0 (1 is PCM), channels at 2, sample rate
            // at 4, bits per sample at 14.
            const uint16_t encoding = read_u16(body);
            const uint16_t channels = read_u16(body + 2);
            const uint32_t rate = read_u32(body + 4);
            const uint16_t bits = read_u16(body + 14);
            if(encoding != 1 || channels != 1 || rate != kSoundRate || bits != 16) {
                *error = "needs 16-bit PCM, one channel, 44100 Hz (this is encoding " +
                         std::to_string(encoding) + ", " + std::to_string(channels) +
                         " channels, " + std::to_string(rate) + " Hz, " + std::to_string(bits) +
                         " bits)";
                return false;
            }
            format_seen = true;
        } else if(std::memcmp(chunk, "data", 4) == 0) {
            if(!format_seen) {
                *error = "the samples come before their format";
                return false;
            }
            snd->assign(body, body + size);
            return true;
        }
        // An odd-sized chunk is followed by one pad byte, so a 5-byte chunk at offset 12 moves
        // `at` to 12 + 8 + 5 + 1 = 26.
        at += 8 + size + (size & 1);
    }
    *error = format_seen ? "no samples (data chunk)" : "no format chunk";
    return false;
}

std::vector<uint8_t> snd_to_wav(const std::vector<uint8_t>& snd) {
    // Rounded up to an even byte count: 5 bytes of input give 6.
    const size_t samples = snd.size() + snd.size() % 2;
    std::vector<uint8_t> wav;
    put_tag(wav, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: "WAVE" (4), the fmt chunk (8 + 16)
    // and the data chunk header (8), 36 in all, plus the samples; 6 sample bytes give 42.
    put_u32(wav, static_cast<uint32_t>(36 + samples));
    put_tag(wav, "WAVE");
    put_tag(wav, "fmt ");
    put_u32(wav, 16);
    put_u16(wav, 1);  // PCM
    put_u16(wav, 1);  // one channel
    put_u32(wav, kSoundRate);
    put_u32(wav, kSoundRate * 2);  // bytes per second
    put_u16(wav, 2);               // bytes per frame
    put_u16(wav, 16);
    put_tag(wav, "data");
    put_u32(wav, static_cast<uint32_t>(samples));
    const size_t header = wav.size();
    wav.resize(header + samples, 0);  // the padding byte stays 0
    // The guard skips memcpy for an empty input, whose data() may be null; passing null to memcpy
    // is undefined even with length 0.
    if(!snd.empty()) std::memcpy(wav.data() + header, snd.data(), snd.size());
    return wav;
}

}  // namespace orvo::assets
