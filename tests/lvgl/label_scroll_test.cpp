// The label's scroll modes: the text moves at LVGL's default speed, back and
// forth or round and round, only while it overflows, anew after a new text
// or size, and never after the label is gone.

#include <memory>
#include <string>

#include "lvgl_env.h"
#include "lvgl_fonts.h"

namespace lvtest {
namespace {

// cubic_12: every letter 6 pixels wide, lines 13 pixels high. The warning is
// 114 x 26 pixels, 64 more than the label's width: at 40 px/s one way takes
// 1600 ms; a round of the circular scroll is 114 + 3 blanks = 132 pixels,
// 3300 ms.
constexpr const char* kWarning = "Battery not present\nConnect battery";
constexpr int32_t kTextW = 114;
constexpr int32_t kTextH = 26;
constexpr int32_t kRound = kTextW + 3 * 6;

class LabelScroll : public TextDisplayTest<160, 40> {
protected:
    static constexpr int32_t kX = 20;  // where the scrolling label stands
    static constexpr int32_t kWidth = 50;

    static lv_obj_t* label(const char* text,
                           lv_label_long_mode_t mode,
                           int32_t w,
                           int32_t h = LV_SIZE_CONTENT) {
        lv_obj_t* l = lv_label_create(lv_screen_active());
        lv_obj_set_style_text_font(l, &lv_font_cubic_12, 0);
        lv_label_set_long_mode(l, mode);
        lv_obj_set_pos(l, kX, 0);
        lv_obj_set_size(l, w, h);
        lv_label_set_text(l, text);
        lv_obj_update_layout(l);
        return l;
    }
    static lv_point_t offset(lv_obj_t* l) { return reinterpret_cast<lv_label_t*>(l)->offset; }
    // The columns [x1, x2) of the frame's rows [0, kTextH), top down: '.'
    // unlit, '#' lit, '+' in between.
    std::vector<std::string> columns(int32_t x1, int32_t x2) {
        lv_refr_now(display->disp);
        std::vector<std::string> cols;
        for(int32_t x = x1; x < x2; x++) {
            std::string col;
            for(int32_t y = 0; y < kTextH; y++) {
                const uint8_t px = display->buf[static_cast<size_t>(y * kW + x)];
                col.push_back(px == 0 ? '.' : px == 255 ? '#' : '+');
            }
            cols.push_back(col);
        }
        return cols;
    }
    // The text drawn still at the left edge, and blank beyond it: for the
    // warning, one round of the circular scroll.
    std::vector<std::string> still(const char* text) {
        lv_obj_t* l = lv_label_create(lv_screen_active());
        lv_obj_set_style_text_font(l, &lv_font_cubic_12, 0);
        lv_label_set_text(l, text);
        std::vector<std::string> cols = columns(0, kRound);
        lv_obj_delete(l);
        return cols;
    }
};

TEST_F(LabelScroll, TheTextMovesAsOneBlockAtTheDefaultSpeedInsideTheLabel) {
    struct Step {
        uint32_t after_ms;  // since the previous step
        int32_t offset;
    };
    struct Case {
        lv_label_long_mode_t mode;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {LV_LABEL_LONG_SCROLL,
         {{0, 0},
          {400, -16},
          {400, -32},
          {800, -64},    // the end,
          {300, -64},    // where it rests 300 ms,
          {400, -48},    // then goes back
          {1200, 0},     // to the start,
          {300, 0},      // rests again
          {400, -16}}},  // and goes on
        {LV_LABEL_LONG_SCROLL_CIRCULAR,
         {{0, 0},
          {825, -33},
          {825, -66},
          {825, -99},   // the text's end, the gap and its start again
          {825, -132},  // a whole round: looks as the start
          {825, -33}}},
    };
    const std::vector<std::string> warning = still(kWarning);
    const std::vector<std::string> blank(kX, std::string(kTextH, '.'));
    for(const Case& c : cases) {
        lv_obj_t* l = label(kWarning, c.mode, kWidth);
        for(const Step& s : c.steps) {
            run_for(s.after_ms, 25);
            ASSERT_EQ(offset(l).x, s.offset) << c.mode;
            EXPECT_EQ(offset(l).y, 0);
            std::vector<std::string> expected;
            for(int32_t i = 0; i < kWidth; i++)
                expected.push_back(warning[static_cast<size_t>((i - s.offset) % kRound)]);
            EXPECT_EQ(columns(kX, kX + kWidth), expected) << c.mode << " at " << s.offset;
            EXPECT_EQ(columns(0, kX), blank) << "nothing left of the label";
            EXPECT_EQ(columns(kX + kWidth, kX + kWidth + kX), blank) << "nor right of it";
        }
        lv_obj_delete(l);
    }
}

TEST_F(LabelScroll, ATextTallerThanANarrowerLabelScrollsUp) {
    // Two lines in a label one line high: 13 pixels to go back and forth
    // (325 ms), or 26 + a line = 39 pixels a round (975 ms).
    struct Case {
        lv_label_long_mode_t mode;
        uint32_t after_ms;
        int32_t offset;
    };
    const Case cases[] = {
        {LV_LABEL_LONG_SCROLL, 325, -13},
        {LV_LABEL_LONG_SCROLL_CIRCULAR, 325, -13},
        {LV_LABEL_LONG_SCROLL_CIRCULAR, 975, -39},
    };
    for(const Case& c : cases) {
        lv_obj_t* l = label("ab\ncd", c.mode, kWidth, 13);
        run_for(c.after_ms, 25);
        EXPECT_EQ(offset(l).y, c.offset) << c.mode << " after " << c.after_ms;
        EXPECT_EQ(offset(l).x, 0);
        lv_obj_delete(l);
    }
}

TEST_F(LabelScroll, AFittingTextStandsStillWhereItsAlignmentPutsItWithoutAnAnimation) {
    struct Case {
        lv_label_long_mode_t mode;
        lv_text_align_t align;
        int32_t first_column;
    };
    // "Battery" is 42 pixels: 8 to spare in the label.
    const Case cases[] = {
        {LV_LABEL_LONG_SCROLL, LV_TEXT_ALIGN_LEFT, 0},
        {LV_LABEL_LONG_SCROLL_CIRCULAR, LV_TEXT_ALIGN_CENTER, 4},
        {LV_LABEL_LONG_SCROLL, LV_TEXT_ALIGN_RIGHT, 8},
    };
    const std::vector<std::string> battery = still("Battery");
    for(const Case& c : cases) {
        lv_obj_t* l = label("Battery", c.mode, kWidth);
        lv_obj_set_style_text_align(l, c.align, 0);
        EXPECT_EQ(lv_anim_count_running(), 0) << c.mode;
        run_for(500, 25);
        std::vector<std::string> cols = columns(kX, kX + kWidth);
        EXPECT_EQ(std::vector<std::string>(cols.begin() + c.first_column,
                                           cols.begin() + c.first_column + 42),
                  std::vector<std::string>(battery.begin(), battery.begin() + 42))
            << c.mode << " " << c.align;
        lv_obj_delete(l);
    }
    // Exactly as wide as its label, and a label grown to fit its text.
    lv_obj_t* exact = label("Battery", LV_LABEL_LONG_SCROLL_CIRCULAR, 42);
    EXPECT_EQ(lv_anim_count_running(), 0);
    lv_obj_t* grown = label(kWarning, LV_LABEL_LONG_SCROLL, kWidth);
    run_for(400, 25);
    lv_obj_set_width(grown, kTextW);
    lv_obj_update_layout(grown);
    EXPECT_EQ(lv_anim_count_running(), 0);
    EXPECT_EQ(offset(grown).x, 0);
    // Nothing left to run: the GUI's render tick may stop.
    lv_refr_now(display->disp);
    EXPECT_EQ(lv_timer_handler(), static_cast<uint32_t>(LV_NO_TIMER_READY));
    lv_obj_delete(exact);
}

TEST_F(LabelScroll, ANewTextSizeOrModeStartsTheWayAnewTheSameTextKeepsItsPlace) {
    lv_obj_t* l = label(kWarning, LV_LABEL_LONG_SCROLL, kWidth);
    run_for(400, 25);
    ASSERT_EQ(offset(l).x, -16);

    // The same text again, copied or refreshed, keeps its place.
    const std::string same(kWarning);
    lv_label_set_text(l, same.c_str());
    lv_label_set_text(l, nullptr);
    lv_obj_update_layout(l);
    EXPECT_EQ(offset(l).x, -16);

    // Another text, even of the same width, starts at once from its start.
    lv_label_set_text(l, "Battery too hot now\nLet it cool down");
    EXPECT_EQ(offset(l).x, 0);
    run_for(400, 25);
    EXPECT_EQ(offset(l).x, -16);

    // A new width: 58 pixels to go, 1450 ms.
    lv_obj_set_width(l, 56);
    lv_obj_update_layout(l);
    EXPECT_EQ(offset(l).x, 0);
    run_for(725, 25);
    EXPECT_EQ(offset(l).x, -29);

    lv_label_set_long_mode(l, LV_LABEL_LONG_SCROLL_CIRCULAR);
    EXPECT_EQ(offset(l).x, 0);
    run_for(825, 25);
    EXPECT_EQ(offset(l).x, -33);

    lv_label_set_long_mode(l, LV_LABEL_LONG_CLIP);
    EXPECT_EQ(offset(l).x, 0);
    EXPECT_EQ(lv_anim_count_running(), 0);
}

// A static text belongs to its owner, who may change it in place or free it
// once the label has the next one: the label never reads the old one again.
TEST_F(LabelScroll, AStaticTextChangedInPlaceOrFreedByItsOwnerIsNeverReadAgain) {
    auto first = std::make_unique<std::string>(kWarning);
    lv_obj_t* l = label("", LV_LABEL_LONG_SCROLL_CIRCULAR, kWidth);
    lv_label_set_text_static(l, first->c_str());
    run_for(400, 25);
    ASSERT_LT(offset(l).x, 0);

    // Freed before the next text comes (the address sanitizer watches).
    const std::string next_text = "Battery too hot now\nLet it cool down";
    auto next = std::make_unique<std::string>(next_text);
    first.reset();
    lv_label_set_text_static(l, next->c_str());
    EXPECT_EQ(offset(l).x, 0);
    run_for(400, 25);
    ASSERT_LT(offset(l).x, 0);

    // Changed in place, the same pointer given again: a new text.
    (*next)[0] = 'b';
    lv_label_set_text_static(l, next->c_str());
    EXPECT_EQ(offset(l).x, 0);
    run_for(400, 25);
    const int32_t moved = offset(l).x;
    // Given again unchanged: it keeps its place.
    lv_label_set_text_static(l, next->c_str());
    EXPECT_EQ(offset(l).x, moved);
    lv_obj_delete(l);
}

TEST_F(LabelScroll, ADeletedLabelLeavesNoAnimation) {
    lv_obj_t* parent = plain_obj(lv_screen_active(), kW, kH);
    lv_obj_t* a = label(kWarning, LV_LABEL_LONG_SCROLL, kWidth);
    lv_obj_t* b = label(kWarning, LV_LABEL_LONG_SCROLL_CIRCULAR, kWidth);
    lv_obj_set_parent(b, parent);
    run_for(200, 25);
    ASSERT_EQ(lv_anim_count_running(), 2);
    lv_obj_delete(a);
    EXPECT_EQ(lv_anim_count_running(), 1);
    lv_obj_delete(parent);  // with the label inside
    EXPECT_EQ(lv_anim_count_running(), 0);
    run_for(200, 25);  // the sanitizers see any step into a freed label
}

}  // namespace
}  // namespace lvtest
