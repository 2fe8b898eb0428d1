#pragma once

// The computer's own speakers as a second sink of the audio interface (the
// simulator's --speaker): the raw 16-bit stereo frames the interface sends
// are piped to `aplay`, or else to sox's `play`, started at the first frames.
// Without either program nothing is heard and nothing is said. The player
// never holds the board back: frames it cannot take at once are dropped.
// The WAV file (host_sai.h) stays the reference. Firmware code never
// includes this header.

#include <cstddef>
#include <cstdint>

namespace host {

// Before the firmware starts; the player starts at the next frames.
void speaker_enable();
// Ends the player (it gets the end of its input) and waits for it.
void speaker_disable();
// From the interface's player thread: `count` frames of two samples.
void speaker_write(const int16_t* frames, size_t count);

}  // namespace host
