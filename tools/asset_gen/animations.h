#pragma once

// The procedural animations of the card, one function per animation family.
// Every animation plays at kFps; timings given in milliseconds become frame
// counts with frames_for_ms.

#include <functional>
#include <string_view>

#include "canvas.h"

namespace asset_gen {

constexpr int kFps = 60;

// Frames needed to cover ms milliseconds at kFps (rounded up).
constexpr int frames_for_ms(int ms) {
    return (ms * kFps + 999) / 1000;
}

struct AnimSource {
    int width = 0;
    int height = 0;
    int frames = 0;
    std::function<Canvas(int frame)> render;
};

// Screen transitions, 72 x 16, covering the in_ms + out_ms of the overlay.
// Multiply masks go from white (the old picture untouched) to black (covered)
// at in_ms and back to white; additive masks go from black to white at in_ms
// and back to black, so the overlay's end shows the new scene unchanged.
AnimSource oval_transition(int in_ms, int out_ms);
AnimSource skip_transition(int in_ms, int out_ms);
AnimSource select_transition(int in_ms, int out_ms, Color tint);
AnimSource done_transition(int in_ms, int out_ms, Color tint);
// The additive light sweep over the frozen picture when the timer pauses.
AnimSource pause_transition();

// Timer indicator labels: a word in a pill, 40 x 14; the 70 x 14 ones add an
// endless loop sign for the open-ended timer.
AnimSource timer_label(std::string_view word, Color color, int width);
// 70 x 14 to 40 x 14 along the indicator's width animation.
AnimSource timer_label_shrink(std::string_view word, Color color);
// The progress bar's 71 x 1 fill with its one-second shimmer.
AnimSource progress_fill(Color fill, Color shimmer);

AnimSource start_logo();
// Two items of idle_frames + transition_frames each.
AnimSource start_menu(int idle_frames, int transition_frames);
AnimSource overview_background();

enum class WaitingKind { Work, Rest, Finish };
// 180 looping frames and 6 press frames.
AnimSource waiting_screen(WaitingKind kind);
constexpr int kWaitingLoopFrames = 180;
constexpr int kWaitingPressFrames = 6;

}  // namespace asset_gen
