#pragma once

// What an end-to-end session test checks at each step, on the real
// simulator: the sounds the speaker played, both screens against golden
// screenshots, and the status lights.
//
// Sounds. The simulator appends each half-buffer (2048 samples) to
// DATA/audio.wav only while the audio interface plays: nothing is written
// between sounds, so the file's sample position is not a time axis. A
// position counts played audio only; the order of the sounds is what it
// tells. The file starts anew at the first sound after the simulator starts
// or resets (a reset replaces the process). Each sample is written twice, once per stereo slot,
// unchanged at volume 1.0; a sound's end is padded with silence to the half-buffer's end. A sound
// cut off by the next one stops at a half-buffer boundary, so at least its first 2048 samples were
// played when it appears at all. At the end of a sound the audio service stops the interface one
// half-buffer event later; at a fast clock the interface may play the stale half once more before
// that stop lands; for a sound of at most two halves that half is its start, which reads as the
// sound heard again. Check sounds with the clock at a moderate scale (`clock` control).
//
// Screens. Session goldens are taken at scale 1: one picture pixel per
// device pixel, without the gaps that larger scales draw, so a tolerance's
// fraction is a fraction of the display's pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test {

// ---- Sounds ----

constexpr uint32_t kSoundSampleRate = 44100;
// What identifies a sound: its first samples up to this many (the whole sound
// when shorter), matched exactly.
constexpr size_t kSoundKeySamples = 2048;

struct ReferenceSound {
    std::string name;
    std::vector<int16_t> samples;  // mono
};

struct HeardSound {
    std::string name;
    double start_seconds = 0;  // within the played audio, see above
};

// A `.snd` file: raw 16-bit little-endian mono samples at 44,100 Hz.
std::optional<ReferenceSound> sound_load_snd(const std::string& path, const std::string& name);

// The reference sounds found in a 16-bit 44,100 Hz WAV file (mono, or stereo
// with both slots equal as the simulator writes them), in order. Silence
// between sounds is skipped; non-silent audio that is no reference's start
// is passed over. False with the reason in `error` when the file cannot be
// read, is in another format, or a reference has no sound in it.
bool sounds_heard(const std::string& wav_path,
                  const std::vector<ReferenceSound>& references,
                  std::vector<HeardSound>& heard,
                  std::string& error);

// ---- Goldens ----

// A pixel differs when one of its channels differs by more than
// `channel_delta`; the picture matches while at most `max_fraction` of its
// pixels differ. The default is an exact match.
// With `max_shift_x`, the picture also matches when it does so moved
// sideways by up to that many pixels (a scrolling text caught a few frames
// apart); the columns that the move uncovers are not compared.
struct Tolerance {
    double max_fraction = 0;
    int channel_delta = 0;
    int max_shift_x = 0;
};

// The PNG at `png_path` against `golden_dir`/`name`.png. With
// ORVO_REGEN_GOLDENS=1 in the environment the golden is written instead.
// On a mismatch the actual picture and a diff picture (differing pixels in
// red over the actual one, dimmed) go to `name`_actual.png and
// `name`_diff.png in $ORVO_GOLDEN_FAILURES_DIR, else in the build's
// golden_failures/ folder; the failure message names them.
::testing::AssertionResult matches_golden(const std::string& png_path,
                                          const std::string& golden_dir,
                                          const std::string& name,
                                          Tolerance tolerance = {});
// The same as a non-fatal expectation.
void expect_matches_golden(const std::string& png_path,
                           const std::string& golden_dir,
                           const std::string& name,
                           Tolerance tolerance = {});

// ---- Status lights ----

struct StatusLights {
    unsigned preset = 0;
    unsigned b = 0;
    unsigned g = 0;
    unsigned r = 0;
    uint64_t commands = 0;  // commands the coprocessor has taken
};

// The `lights` control's answer, "preset P b B g G r R bytes PP BB GG RR
// commands N" (a trailing newline allowed); false when it is not one, or
// its bytes disagree with its numbers.
bool status_lights_parse(const std::string& answer, StatusLights& lights);

// ---- Screens ----

constexpr int kSessionScreenScale = 1;

struct ScreenShots {
    std::string front;  // paths of the PNG files
    std::string back;
};

// Screenshots of the front and the back display of the simulator on
// `data_dir`, as `folder`/`name`_front.png and `folder`/`name`_back.png.
// False with the control's answer in `error` when one is refused.
bool screens_take(const std::string& data_dir,
                  const std::string& folder,
                  const std::string& name,
                  ScreenShots& shots,
                  std::string& error);

}  // namespace test
