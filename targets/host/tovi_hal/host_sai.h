#pragma once

// The speaker of the simulated board: what the audio interface plays is
// appended to "audio.wav" in the data folder (16-bit stereo, 44100 Hz, each
// mono sample in both channels as the interface's mono mode sends it, the
// header kept up to date so the file is valid at any moment). The file is
// started anew at the first start of playback of each firmware run (each
// boot) and grows with every later one; silence between playbacks is not
// recorded. Firmware code never includes this header.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
#include <string>

extern "C" {
#endif

// Frames played into the current file (since boot without a data folder).
uint64_t host_sai_frames_played(void);

bool host_sai_is_playing(void);

#ifdef __cplusplus
}

namespace host {

// The file being written, empty before the first start or without a data
// folder.
std::string sai_wav_path();

}  // namespace host
#endif
