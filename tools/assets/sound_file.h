#pragma once

// The firmware's sound file (".snd": raw signed 16-bit little-endian mono
// PCM at 44,100 Hz, no header) from and to WAV.

#include <cstdint>
#include <string>
#include <vector>

namespace orvo::assets {

constexpr uint32_t kSoundRate = 44100;

// A PCM WAV of exactly that shape (16-bit, one channel, 44,100 Hz); any
// other is refused with the reason.
bool wav_to_snd(const std::vector<uint8_t>& wav, std::vector<uint8_t>* snd, std::string* error);
// An odd trailing byte becomes the low byte of a last sample.
std::vector<uint8_t> snd_to_wav(const std::vector<uint8_t>& snd);

}  // namespace orvo::assets
