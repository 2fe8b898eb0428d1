#pragma once

// What the LVGL subset's tests share: a library started per test with a
// clock the test drives, a stdio file-system driver on the default drive,
// displays with their own frame buffers, and PNG reading and writing.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "lvgl.h"
#include "lvgl_private.h"

inline bool operator==(const lv_area_t& a, const lv_area_t& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

inline std::ostream& operator<<(std::ostream& os, const lv_area_t& a) {
    return os << "(" << a.x1 << "," << a.y1 << ")-(" << a.x2 << "," << a.y2 << ")";
}

namespace lvtest {

// The clock of the library while a test runs.
uint32_t& now_ms();
void register_stdio_fs();

// Advances the clock by `ms` in steps of `step` ms, running the timer handler
// after each step (as the GUI's 8 ms render tick does).
void run_for(uint32_t ms, uint32_t step = 8);

struct Display {
    Display(int32_t w, int32_t h, lv_color_format_t cf);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    lv_display_t* disp;
    std::vector<uint8_t> buf;
    std::vector<lv_area_t> flushed;  // areas of every flush
};

// Starts the library for each test and stops it after.
class LvglTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// An L8 display whose active screen is black with white text.
std::unique_ptr<Display> text_display(int32_t w, int32_t h);

// For tests that look at drawn letters: a text display of W x H pixels.
template <int32_t W, int32_t H>
class TextDisplayTest : public LvglTest {
protected:
    static constexpr int32_t kW = W;
    static constexpr int32_t kH = H;
    void SetUp() override {
        LvglTest::SetUp();
        display = text_display(kW, kH);
    }
    void TearDown() override {
        display.reset();
        LvglTest::TearDown();
    }
    std::unique_ptr<Display> display;
};

struct Image {
    int32_t w = 0;
    int32_t h = 0;
    lv_color_format_t cf = LV_COLOR_FORMAT_UNKNOWN;  // RGB888 (b, g, r bytes) or L8
    std::vector<uint8_t> pixels;
};

// A plain object without styles, of size w x h, under `parent`.
lv_obj_t* plain_obj(lv_obj_t* parent, int32_t w, int32_t h);

bool write_png(const std::string& path, const Image& image);
bool read_png(const std::string& path, Image* image);
Image frame_of(const Display& d);
// Nearest-neighbour enlargement, for looking at small frames.
Image enlarge(const Image& image, int factor);

}  // namespace lvtest
