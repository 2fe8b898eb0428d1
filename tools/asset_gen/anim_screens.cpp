// Whole screens and their parts: the start logo and menu, the overview's
// background and the waiting screens between intervals.

#include <array>
#include <cmath>
#include <string>

#include "animations.h"
#include "font.h"

namespace asset_gen {
namespace {

constexpr float kPi = 3.14159265f;
const Color kWorkRed = rgb(0xFF2A1F);
const Color kRestGreen = rgb(0x13F562);

// A diagonal shine around column `pos`, 0..1.
float shine_at(int x, int y, float pos, float width = 2.5f) {
    return std::exp(-std::pow((x - pos - (y - 7) * 0.5f) / width, 2.0f));
}

}  // namespace

AnimSource start_logo() {
    constexpr int kWidth = 41;
    constexpr int kFrames = 90;
    return {kWidth, 16, kFrames, [](int frame) {
                Canvas canvas(kWidth, 16);
                const std::string word = "ORVO";
                // The starting x centres the whole word; each letter then advances it on its own.
                int x = (kWidth - text_width(Font::Bold, word)) / 2;
                // Underline grows from the centre once the letters have landed.
                float line = ease_out((frame - 36) / 20.0f);
                int half = static_cast<int>(std::lround(line * 17));
                for(int i = 20 - half; i < 21 + half && half > 0; ++i) {
                    canvas.set(i, 14, scale(kWorkRed, 0.35f));
                }
                // The shine runs from -8 at frame 50 to about 46 at frame 79, then parks far off.
                float shine = frame >= 50 && frame < 80 ? -8 + (frame - 50) * 56.0f / 30 : 1000;
                for(size_t k = 0; k < word.size(); ++k) {
                    // Letters drop in one after another, 6 frames apart.
                    float drop = ease_out((frame - 6.0f * k) / 14);
                    int y = static_cast<int>(std::lround(-10 + 13 * drop));
                    draw_text(
                        Font::Bold, std::string_view(word).substr(k, 1), x, y, [&](int px, int py) {
                            // A vertical gradient measured from the letter's own y, so the colours
                            // move with the falling letter.
                            Color c = mix(rgb(0xFF5A48), rgb(0xC0000E), (py - y) / 8.0f);
                            canvas.set(px, py, mix(c, kWhite, 0.85f * shine_at(px, py, shine)));
                        });
                    // Advances by the letter's width plus a 1-pixel gap.
                    x += text_width(Font::Bold, word.substr(k, 1)) + 1;
                }
                return canvas;
            }};
}

AnimSource start_menu(int idle_frames, int transition_frames) {
    struct Item {
        const char* text;
        Color accent;
    };
    // The two items alternate. The colour of each item's underline comes from its accent.
    static const std::array<Item, 2> kItems = {{{"START", kWorkRed}, {"SETUP", rgb(0x5B8CFF)}}};
    constexpr int kWidth = 31;
    // dy shifts the whole item: its text on row 4+dy and its accent line on row 13+dy, across
    // columns 1..29.
    auto draw_item = [](Canvas& canvas, const Item& item, int dy, float shine, float pulse) {
        const Color text = rgb(0xE8E8E8);
        draw_text(Font::Small, item.text, 1, 4 + dy, [&](int x, int y) {
            canvas.set(x, y, mix(text, kWhite, shine_at(x, y, shine)));
        });
        Color accent = scale(item.accent, pulse);
        for(int x = 1; x < kWidth - 1; ++x)
            canvas.set(x, 13 + dy, accent);
    };
    int per_item = idle_frames + transition_frames;
    auto idle = [=](int item, int local) {
        Canvas canvas(kWidth, 16);
        float t = static_cast<float>(local) / idle_frames;
        // The shine crosses the text in the first 36 idle frames. The accent pulses between 0.20
        // and 0.90 once per idle period.
        float shine = local < 36 ? -6 + local * 44.0f / 36 : 1000;
        draw_item(canvas, kItems[item], 0, shine, 0.55f + 0.35f * std::sin(2 * kPi * t));
        return canvas;
    };
    // The total is 2 * per_item frames: item 0 idles and hands over, then item 1 does the same
    // back, so the loop closes.
    return {kWidth, 16, 2 * per_item, [=](int frame) {
                int item = frame / per_item;
                // For example, with 60 idle and 10 transition frames, per_item is 70. Frame 75 is
                // then item 1, local 5, and idle; frame 65 is item 0, step 6.
                int local = frame % per_item;
                if(local < idle_frames) return idle(item, local);
                // Item 0 leaves upwards (Up), item 1 downwards (Down); the
                // last frame is the other item's first idle frame.
                int step = local - idle_frames + 1;
                // The transition's last step is drawn as the other item's first idle frame, so
                // that hand-over matches exactly.
                if(step == transition_frames) return idle(1 - item, 0);
                float p = ease_in_out(static_cast<float>(step) / transition_frames);
                int dir = item == 0 ? -1 : 1;
                // The outgoing item moves up to 12 pixels. The incoming one is drawn 12 pixels
                // behind it on the opposite side, so it ends at offset 0.
                int offset = static_cast<int>(std::lround(p * 12)) * dir;
                Canvas canvas(kWidth, 16);
                draw_item(canvas, kItems[item], offset, 1000, 0.55f);
                draw_item(canvas, kItems[1 - item], offset - 12 * dir, 1000, 0.55f);
                return canvas;
            }};
}

AnimSource overview_background() {
    // The overview's labels light WORK over 0..1250 ms and REST over
    // 1000..2250 ms; a glow in each column's colour follows them.
    constexpr int kDurationMs = 2250;
    const int frames = frames_for_ms(kDurationMs);
    return {72, 16, frames, [frames](int frame) {
                Canvas canvas(72, 16);
                // Maps frames onto 0..2250 ms, with the last frame exactly at 2250.
                float t = kDurationMs * static_cast<float>(frame) / (frames - 1);
                auto level = [t](float delay) {
                    float u = t - delay;
                    // An envelope: 0 outside the label's 1250 ms window, easing up over 250 ms,
                    // full until 1000 ms, then easing down. For example, REST at t = 1100 ms has u
                    // = 100, so it is still rising.
                    if(u < 0 || u > 1250) return 0.0f;
                    if(u < 250) return ease_in_out(u / 250);
                    if(u < 1000) return 1.0f;
                    return 1 - ease_in_out((u - 1000) / 250);
                };
                const std::array<std::pair<Color, float>, 2> glows = {
                    {{rgb(0xFF0000), level(0)}, {kRestGreen, level(1000)}}};
                for(int column = 0; column < 2; ++column) {
                    float cx = 18 + 36 * column;
                    for(int y = 0; y < 16; ++y) {
                        for(int x = 36 * column; x < 36 * column + 36; ++x) {
                            // Horizontal fall-off is 1 at the column centre and 0 at 20 pixels
                            // from it. The square of y/15 keeps the top dark and puts the glow, at
                            // most 22%, on the bottom row.
                            float fall = clamp01(1 - std::fabs(x + 0.5f - cx) / 20);
                            float k =
                                glows[column].second * 0.22f * std::pow(y / 15.0f, 2.0f) * fall;
                            canvas.set(x, y, scale(glows[column].first, k));
                        }
                    }
                }
                // A dotted divider draws itself from the centre outwards.
                float reach = ease_out(frame / 15.0f) * 8;
                // Dots on the even rows 0..14 light once their centre is within reach of row 8.
                // Row 8 is at 0.5 and row 0 at 7.5, so all eight are lit once reach hits 8.
                for(int y = 0; y < 16; y += 2) {
                    if(std::fabs(y + 0.5f - 8) <= reach)
                        canvas.set(36, y, scale(rgb(0x3F444D), 0.8f));
                }
                return canvas;
            }};
}

AnimSource waiting_screen(WaitingKind kind) {
    // The press frames come after the loop. They reuse the loop-start picture, because loop reads
    // 0 there.
    return {72, 16, kWaitingLoopFrames + kWaitingPressFrames, [kind](int frame) {
                Canvas canvas(72, 16);
                int loop = frame < kWaitingLoopFrames ? frame : 0;
                float t = static_cast<float>(loop) / kWaitingLoopFrames;
                // Brightness breathes between 0.6 and 1.0 and is full at the loop's start, where
                // the press picks it up.
                float breath = 0.8f + 0.2f * std::cos(2 * kPi * t);
                float shine = loop < 45 ? -8 + loop * 50.0f / 45 : 1000;
                if(kind == WaitingKind::Finish) {
                    const Color gold = rgb(0xFFC428);
                    const std::string word = "DONE!";
                    // The shine is measured from x0, so it crosses the word in the same place
                    // wherever the word sits.
                    int x0 = (72 - text_width(Font::Bold, word)) / 2;
                    draw_text(Font::Bold, word, x0, 3, [&](int x, int y) {
                        float k = shine_at(x - x0, y, shine);
                        canvas.set(x, y, mix(scale(gold, breath), kWhite, 0.8f * k));
                    });
                    // Stars in the margins, each twinkling twice per loop.
                    static const std::array<std::array<int, 2>, 10> kStars = {{{3, 3},
                                                                               {9, 10},
                                                                               {14, 4},
                                                                               {5, 13},
                                                                               {12, 14},
                                                                               {58, 3},
                                                                               {63, 11},
                                                                               {68, 5},
                                                                               {60, 14},
                                                                               {69, 13}}};
                    static const std::array<uint32_t, 5> kColors = {0xFF4030, 0x13F562, 0x5B8CFF,
                                                                    0xFFC428, 0xFFFFFF};
                    for(size_t i = 0; i < kStars.size(); ++i) {
                        // Each star twinkles twice per loop, offset by 0.37 of a cycle from the
                        // previous one. Clipping the sine at 0 and cubing it keeps each star dark
                        // half the time, with short bright peaks.
                        float phase = 2 * kPi * (2 * t + i * 0.37f);
                        float k = std::pow(std::fmax(0, std::sin(phase)), 3.0f);
                        // Five colours for ten stars, so star i and star i+5 share a colour.
                        Color c = scale(rgb(kColors[i % kColors.size()]), k);
                        int sx = kStars[i][0];
                        int sy = kStars[i][1];
                        canvas.set(sx, sy, c);
                        // The four neighbours at 35% turn each star into a small plus.
                        for(auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                            canvas.set(sx + dx, sy + dy, scale(c, 0.35f));
                        }
                    }
                } else {
                    const Color color = kind == WaitingKind::Work ? kWorkRed : kRestGreen;
                    const std::string word = kind == WaitingKind::Work ? "WORK" : "REST";
                    int word_width = text_width(Font::Bold, word);
                    // Centres a group made of the 5-pixel triangle, a 4-pixel gap and the word;
                    // the word therefore starts at x0 + 9.
                    int x0 = (72 - (5 + 4 + word_width)) / 2;
                    // Chevrons light up towards the start triangle, three times a loop.
                    for(int c = 0; c < 3; ++c) {
                        // Each chevron lags the previous one by 0.12 of a wave, with three waves
                        // per loop. Brightness moves between 0.15 and 0.75.
                        float k = std::fmax(0, std::sin(2 * kPi * (3 * t - c * 0.12f)));
                        Color chevron = scale(color, 0.15f + 0.6f * k);
                        // Chevrons sit at x0-14, x0-10 and x0-6. Each is a 3-pixel '>' whose arms
                        // meet at row 7, column cx + 2.
                        int cx = x0 - 14 + c * 4;
                        for(int i = 0; i < 3; ++i) {
                            canvas.set(cx + i, 5 + i, chevron);
                            canvas.set(cx + i, 9 - i, chevron);
                        }
                    }
                    // The start triangle nudges right with each chevron wave.
                    int nudge = std::sin(2 * kPi * (3 * t - 0.3f)) > 0.7f ? 1 : 0;
                    for(int row = 0; row < 9; ++row) {
                        // Rows 0..8 get lengths 1,2,3,4,5,4,3,2,1, forming a right-pointing
                        // triangle on rows 3..11.
                        int len = 5 - std::abs(row - 4);
                        for(int i = 0; i < len; ++i)
                            canvas.set(x0 + nudge + i, 3 + row, color);
                    }
                    int wx = x0 + 9;
                    draw_text(Font::Bold, word, wx, 3, [&](int x, int y) {
                        float k = shine_at(x - wx, y, shine);
                        canvas.set(x, y, mix(scale(color, breath), kWhite, 0.8f * k));
                    });
                }
                if(frame >= kWaitingLoopFrames) {
                    // The press: the picture dips a pixel and flashes.
                    static const std::array<float, kWaitingPressFrames> kFlash = {
                        0.3f, 0.7f, 1.0f, 0.7f, 0.4f, 0.15f};
                    int k = frame - kWaitingLoopFrames;
                    Canvas pressed(72, 16);
                    // Press frames 1 to 4 shift the picture down one pixel; the first and last
                    // press frames leave it in place.
                    pressed.paste(canvas, 0, k >= 1 && k <= 4 ? 1 : 0);
                    for(int y = 0; y < 16; ++y) {
                        for(int x = 0; x < 72; ++x) {
                            Color c = pressed.color(x, y);
                            // Only lit pixels flash, so the black background stays black. The
                            // flash peaks at 80% white on press frame 2.
                            if(c.r + c.g + c.b > 0)
                                pressed.set(x, y, mix(c, kWhite, kFlash[k] * 0.8f));
                        }
                    }
                    return pressed;
                }
                return canvas;
            }};
}

}  // namespace asset_gen
