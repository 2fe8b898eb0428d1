// Label line breaking, measuring and drawing, and scrolling: clamped
// positions, scroll events and scroll bars.

#include <algorithm>

#include "lvgl_env.h"
#include "lvgl_fonts.h"
#include "src/lv_text.h"

namespace lvtest {
namespace {

class TextAndScroll : public TextDisplayTest<80, 60> {
protected:
    // cubic_12: every letter 6 pixels wide, lines 13 pixels high
    static lv_obj_t* label(const char* text, int32_t w) {
        lv_obj_t* l = lv_label_create(lv_screen_active());
        lv_obj_set_style_text_font(l, &lv_font_cubic_12, 0);
        lv_obj_set_width(l, w);
        lv_label_set_text(l, text);
        lv_obj_update_layout(l);
        return l;
    }
    // Lit pixels in rows [y1, y2] and columns [x1, x2] of the frame.
    int lit(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        lv_refr_now(display->disp);
        int n = 0;
        for(int32_t y = std::max(y1, 0); y <= std::min(y2, kH - 1); y++) {
            for(int32_t x = std::max(x1, 0); x <= std::min(x2, kW - 1); x++)
                n += display->buf[static_cast<size_t>(y * kW + x)] != 0;
        }
        return n;
    }
    int32_t first_lit_column(int32_t y1, int32_t y2) {
        for(int32_t x = 0; x < kW; x++) {
            if(lit(x, y1, x, y2) > 0) return x;
        }
        return -1;
    }
};

TEST_F(TextAndScroll, LinesBreakAfterLvglsBreakCharactersAndKeepTheirBlanks) {
    struct Case {
        const char* text;
        int32_t max_width;
        int32_t width;  // of a label sized by its text
        int32_t lines;
    };
    const Case cases[] = {
        // "abc," then "defgh": the comma ends a word, the long word moves on
        {"abc,defgh", 36, 30, 2},
        // "ab-", "cd_" and "ef.gh": a break character must fit after its word
        {"ab-cd_ef.gh", 30, 30, 3},
        // the blank after "one" stays on its line and counts in its width
        {"one two three", 40, 30, 3},
        // a word wider than the label is cut where it stops fitting
        {"abcdefghij", 30, 30, 2},
        {"a\n\nb\n", 100, 6, 4},
    };
    for(const Case& c : cases) {
        lv_obj_t* l = label(c.text, LV_SIZE_CONTENT);
        lv_obj_set_style_max_width(l, c.max_width, 0);
        lv_obj_update_layout(l);
        EXPECT_EQ(lv_obj_get_width(l), c.width) << c.text;
        EXPECT_EQ(lv_obj_get_height(l), c.lines * 13) << c.text;
        lv_obj_delete(l);
    }
}

// Line widths come from the words measured while breaking; they must equal
// the widths measured letter by letter, blanks and letter spaces included.
TEST_F(TextAndScroll, LineWidthsFromBreakingEqualMeasuredWidths) {
    const char* texts[] = {"one two three four", "abc,defgh ij-k", "a  b\n\nlonglongword x",
                           "\xE2\x88\x9E \xE2\x97\x83x, y", " lead and trail "};
    for(const char* text : texts) {
        for(int32_t letter_space : {0, 2}) {
            for(int32_t max_width = 7; max_width <= 80; max_width += 9) {
                lv::text::Options opt{&lv_font_cubic_12, letter_space, max_width, false};
                std::string_view sv(text);
                for(const lv::text::Line& l : lv::text::layout(sv, opt)) {
                    EXPECT_EQ(l.width, lv::text::width(sv, l.start, l.end, opt.font, letter_space))
                        << text << " at " << max_width << " from " << l.start;
                }
            }
        }
    }
}

TEST_F(TextAndScroll, ALabelSizedByItsTextUpToAMaximumDrawsEveryLine) {
    lv_obj_t* l = label("one two three four", LV_SIZE_CONTENT);
    lv_obj_set_style_max_width(l, 50, 0);
    lv_obj_update_layout(l);
    ASSERT_EQ(lv_obj_get_width(l), 48);       // "one two " with its blank
    ASSERT_EQ(lv_obj_get_height(l), 3 * 13);  // then "three " and "four"
    for(int line = 0; line < 3; line++)
        EXPECT_GT(lit(0, line * 13, kW - 1, line * 13 + 12), 0) << "line " << line;
}

TEST_F(TextAndScroll, DescendersBelowTheLastLineAreDrawn) {
    // tiny_6's underscore hangs one pixel below its five-pixel line.
    lv_obj_t* l = lv_label_create(lv_screen_active());
    lv_obj_set_style_text_font(l, &lv_font_tiny_6, 0);
    lv_label_set_text(l, "__");
    lv_obj_set_pos(l, 10, 10);
    lv_obj_update_layout(l);
    ASSERT_EQ(lv_obj_get_height(l), 5);
    EXPECT_GT(lit(10, 15, 20, 15), 0);
}

TEST_F(TextAndScroll, WrappedLinesAlignWithTheirTrailingBlanks) {
    // 42 pixels: "ab cd " (36 with its blank) and "efgh" (24)
    struct Case {
        lv_text_align_t align;
        int32_t first_line_shift;
        int32_t second_line_shift;
    };
    const Case cases[] = {
        {LV_TEXT_ALIGN_LEFT, 0, 0},
        {LV_TEXT_ALIGN_CENTER, 3, 9},
        {LV_TEXT_ALIGN_RIGHT, 6, 18},
    };
    lv_obj_t* l = label("ab cd efgh", 42);
    ASSERT_EQ(lv_obj_get_height(l), 2 * 13);
    int32_t left1 = first_lit_column(0, 12);
    int32_t left2 = first_lit_column(13, 25);
    for(const Case& c : cases) {
        lv_obj_set_style_text_align(l, c.align, 0);
        EXPECT_EQ(first_lit_column(0, 12) - left1, c.first_line_shift) << c.align;
        EXPECT_EQ(first_lit_column(13, 25) - left2, c.second_line_shift) << c.align;
    }
}

TEST_F(TextAndScroll, ScrollPositionsAreClampedToTheScrollableRange) {
    lv_obj_t* box = plain_obj(lv_screen_active(), 40, 20);
    lv_obj_t* tall = plain_obj(box, 10, 60);  // 40 pixels to scroll
    struct Case {
        int32_t to;
        int32_t expected;
    };
    for(Case c : {Case{25, 25}, Case{100, 40}, Case{-5, 0}, Case{40, 40}}) {
        lv_obj_scroll_to_y(box, c.to, LV_ANIM_OFF);
        EXPECT_EQ(lv_obj_get_scroll_y(box), c.expected) << c.to;
    }
    // The content shrinks under a scrolled box: the next scroll comes back
    // into the range, even one that asked to move further down.
    lv_obj_set_height(tall, 30);
    lv_obj_scroll_to_y(box, 35, LV_ANIM_OFF);
    EXPECT_EQ(lv_obj_get_scroll_y(box), 10);
    lv_obj_scroll_by_bounded(box, 0, -50, LV_ANIM_OFF);
    EXPECT_EQ(lv_obj_get_scroll_y(box), 10);
    lv_obj_scroll_to(box, 7, 3, LV_ANIM_OFF);  // nothing to scroll sideways
    EXPECT_EQ(lv_obj_get_scroll_x(box), 0);
    EXPECT_EQ(lv_obj_get_scroll_y(box), 3);
}

TEST_F(TextAndScroll, CleaningAnObjectForgetsItsScrollPosition) {
    lv_obj_t* box = plain_obj(lv_screen_active(), 40, 20);
    plain_obj(box, 10, 60);
    lv_obj_scroll_to_y(box, 30, LV_ANIM_OFF);
    lv_obj_clean(box);
    EXPECT_EQ(lv_obj_get_scroll_y(box), 0);
    lv_obj_t* again = plain_obj(box, 10, 10);
    lv_obj_update_layout(box);
    EXPECT_EQ(again->coords.y1, 0);
}

std::vector<lv_event_code_t> scroll_events;

void record_scroll(lv_event_t* e) {
    lv_event_code_t code = lv_event_get_code(e);
    if(code == LV_EVENT_SCROLL_BEGIN || code == LV_EVENT_SCROLL_END) scroll_events.push_back(code);
}

TEST_F(TextAndScroll, EveryScrollBeginsAndEndsEvenWhenInterrupted) {
    lv_obj_t* box = plain_obj(lv_screen_active(), 40, 20);
    plain_obj(box, 10, 60);
    scroll_events.clear();
    lv_obj_add_event_cb(box, record_scroll, LV_EVENT_ALL, nullptr);
    using V = std::vector<lv_event_code_t>;

    lv_obj_scroll_to_y(box, 10, LV_ANIM_OFF);
    EXPECT_EQ(scroll_events, (V{LV_EVENT_SCROLL_BEGIN, LV_EVENT_SCROLL_END}));

    scroll_events.clear();
    lv_obj_scroll_to_y(box, 40, LV_ANIM_ON);
    run_for(40);
    EXPECT_EQ(scroll_events, (V{LV_EVENT_SCROLL_BEGIN}));
    lv_obj_scroll_to_y(box, 0, LV_ANIM_ON);  // interrupts the running one
    EXPECT_EQ(scroll_events,
              (V{LV_EVENT_SCROLL_BEGIN, LV_EVENT_SCROLL_END, LV_EVENT_SCROLL_BEGIN}));
    run_for(600);
    EXPECT_EQ(scroll_events.size(), 4u);
    EXPECT_EQ(scroll_events.back(), LV_EVENT_SCROLL_END);
    EXPECT_EQ(lv_obj_get_scroll_y(box), 0);
}

TEST_F(TextAndScroll, ModeOnDrawsBothScrollBarsEachLeavingRoomForTheOther) {
    lv_obj_t* box = plain_obj(lv_screen_active(), 40, 20);
    lv_obj_set_style_width(box, 2, LV_PART_SCROLLBAR);
    lv_obj_set_style_bg_opa(box, LV_OPA_COVER, LV_PART_SCROLLBAR);
    lv_obj_set_style_bg_color(box, lv_color_white(), LV_PART_SCROLLBAR);
    plain_obj(box, 10, 40);  // only the height overflows
    lv_obj_set_scrollbar_mode(box, LV_SCROLLBAR_MODE_ON);
    lv_obj_update_layout(box);
    lv_area_t hor;
    lv_area_t ver;
    lv_obj_get_scrollbar_area(box, &hor, &ver);
    EXPECT_EQ(ver, (lv_area_t{38, 0, 39, 8}));  // 18 pixels of track, half of it
    EXPECT_EQ(hor.y1, 18);
    EXPECT_EQ(hor.x1, 0);
    EXPECT_LT(hor.x2, 38);
    EXPECT_GT(lit(0, 18, 30, 19), 0);
    // Auto shows only the bar of the direction that can scroll.
    lv_obj_set_scrollbar_mode(box, LV_SCROLLBAR_MODE_AUTO);
    lv_obj_get_scrollbar_area(box, &hor, &ver);
    EXPECT_LT(hor.x2, hor.x1);
    EXPECT_EQ(ver, (lv_area_t{38, 0, 39, 9}));
}

}  // namespace
}  // namespace lvtest
