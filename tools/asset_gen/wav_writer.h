#pragma once

// 16-bit mono WAV files at the firmware's 44,100 Hz: a plain 44-byte header
// and the samples little-endian.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace asset_gen {

constexpr int kSampleRate = 44100;

bool write_wav(const std::filesystem::path& path, const std::vector<int16_t>& samples);

}  // namespace asset_gen
