#pragma once

// The card's sounds, synthesised: bell-like partials with short attack and
// release ramps so that every sound starts and ends at silence.

#include <cstdint>
#include <vector>

namespace asset_gen {

enum class SoundId { CountdownTick, CountdownFinish, SessionCompleted, VolumeChange };

// 16-bit mono samples at kSampleRate.
std::vector<int16_t> synth_sound(SoundId id);

}  // namespace asset_gen
