// The software renderer's arithmetic against LVGL 9.2's: gray levels,
// blending and opacities, blend modes, gradients, recolouring, scaled
// images and their area, and bar indicators. Expected values are worked out
// by hand from LVGL's formulas (see the comments of each table).

#include "lvgl_env.h"

namespace lvtest {
namespace {

class Render : public LvglTest {
protected:
    void open(int32_t w, int32_t h, lv_color_format_t cf) {
        display = std::make_unique<Display>(w, h, cf);
        width = w;
        lv_obj_t* scr = lv_screen_active();
        lv_obj_set_style_bg_opa(scr, LV_OPA_COVER, 0);
        lv_obj_set_style_bg_color(scr, lv_color_black(), 0);
    }
    void TearDown() override {
        display.reset();
        LvglTest::TearDown();
    }
    // RGB888 as 0xRRGGBB, L8 as its gray.
    uint32_t px(int32_t x, int32_t y) {
        lv_refr_now(display->disp);
        auto cf = lv_display_get_color_format(display->disp);
        size_t size = lv_color_format_get_size(cf);
        const uint8_t* p = &display->buf[static_cast<size_t>(y * width + x) * size];
        if(size == 1) return p[0];
        return (uint32_t{p[2]} << 16) | (p[1] << 8) | p[0];
    }
    lv_obj_t* box(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color) {
        lv_obj_t* o = lv_obj_create(lv_screen_active());
        lv_obj_remove_style_all(o);
        lv_obj_set_pos(o, x, y);
        lv_obj_set_size(o, w, h);
        lv_obj_set_style_bg_opa(o, LV_OPA_COVER, 0);
        lv_obj_set_style_bg_color(o, lv_color_hex(color), 0);
        return o;
    }

    std::unique_ptr<Display> display;
    int32_t width = 0;
};

TEST_F(Render, GrayLevelsAreLvglsLuminanceOfTheColour) {
    // (77 R + 151 G + 28 B) >> 8
    struct Case {
        uint32_t color;
        uint8_t gray;
    };
    const Case cases[] = {{0xFFFFFF, 255}, {0x000000, 0},   {0xFF0000, 76},  {0x00FF00, 150},
                          {0x0000FF, 27},  {0x808080, 128}, {0xAAAAAA, 170}, {0x13F562, 160}};
    open(4, 1, LV_COLOR_FORMAT_L8);
    lv_obj_t* b = box(0, 0, 4, 1, 0);
    for(const Case& c : cases) {
        EXPECT_EQ(lv_color_luminance(lv_color_hex(c.color)), c.gray) << std::hex << c.color;
        lv_obj_set_style_bg_color(b, lv_color_hex(c.color), 0);
        EXPECT_EQ(px(1, 0), c.gray) << std::hex << c.color;
    }
}

TEST_F(Render, ColorMixRoundsLikeLvglsColorMix) {
    // LV_UDIV255(c1 * mix + c2 * (255 - mix) + 128)
    struct Case {
        uint32_t c1;
        uint32_t c2;
        uint8_t mix;
        uint32_t expected;
    };
    const Case cases[] = {
        {0xFFFFFF, 0x000000, 255, 0xFFFFFF}, {0xFFFFFF, 0x000000, 0, 0x000000},
        {0xFFFFFF, 0x000000, 128, 0x808080}, {0x010101, 0x000000, 127, 0x010101},
        {0xFF0000, 0x0000FF, 64, 0x4000BF},
    };
    for(const Case& c : cases) {
        uint32_t got = lv_color_to_int(lv_color_mix(lv_color_hex(c.c1), lv_color_hex(c.c2), c.mix));
        EXPECT_EQ(got, c.expected) << std::hex << c.c1 << " " << c.c2 << " " << int{c.mix};
    }
}

TEST_F(Render, OpacityAndBlendModesMixAsLvglsRenderer) {
    // Normal: (src * opa + dst * (255 - opa)) >> 8, LV_OPA_MAX and above
    // cover, LV_OPA_MIN and below draw nothing. Other modes first combine
    // src with dst (additive: sum up to 255, subtractive: difference down to
    // 0, multiply: product >> 8), then mix that with dst by the opacity.
    struct Case {
        uint32_t dst;
        uint32_t src;
        lv_opa_t opa;
        lv_blend_mode_t mode;
        uint8_t expected;  // gray on L8, each channel on RGB888
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 128, LV_BLEND_MODE_NORMAL, 127},
        {0xFFFFFF, 0x000000, 128, LV_BLEND_MODE_NORMAL, 126},
        {0xFFFFFF, 0xFFFFFF, 128, LV_BLEND_MODE_NORMAL, 254},
        {0x000000, 0xFFFFFF, LV_OPA_MAX, LV_BLEND_MODE_NORMAL, 255},
        {0x000000, 0xFFFFFF, LV_OPA_MIN, LV_BLEND_MODE_NORMAL, 0},
        {0x000000, 0xFFFFFF, LV_OPA_MIN + 1, LV_BLEND_MODE_NORMAL, 2},
        {0x646464, 0xC8C8C8, 255, LV_BLEND_MODE_ADDITIVE, 255},
        {0x646464, 0xC8C8C8, 128, LV_BLEND_MODE_ADDITIVE, 177},
        {0xC8C8C8, 0x323232, 255, LV_BLEND_MODE_SUBTRACTIVE, 150},
        {0x323232, 0xC8C8C8, 255, LV_BLEND_MODE_SUBTRACTIVE, 0},
        {0xC8C8C8, 0x808080, 255, LV_BLEND_MODE_MULTIPLY, 100},
        {0xC8C8C8, 0x808080, 128, LV_BLEND_MODE_MULTIPLY, 149},
    };
    for(lv_color_format_t cf : {LV_COLOR_FORMAT_L8, LV_COLOR_FORMAT_RGB888}) {
        for(const Case& c : cases) {
            open(2, 1, cf);
            box(0, 0, 2, 1, c.dst);
            lv_obj_t* top = box(0, 0, 2, 1, c.src);
            lv_obj_set_style_bg_opa(top, c.opa, 0);
            lv_obj_set_style_blend_mode(top, c.mode, 0);
            uint32_t expected = cf == LV_COLOR_FORMAT_L8 ? c.expected : c.expected * 0x010101U;
            EXPECT_EQ(px(0, 0), expected)
                << "format " << cf << " dst " << std::hex << c.dst << " src " << c.src << " opa "
                << std::dec << int{c.opa} << " mode " << c.mode;
            display.reset();
        }
    }
}

TEST_F(Render, GradientsStepLikeLvglsGradientMap) {
    // Stops at 0 and (255 * len) >> 8; between them the weight of the end
    // colour is pos * 255 / that, each channel rounded down.
    struct Case {
        int32_t len;
        uint32_t from;
        uint32_t to;
        std::vector<uint32_t> expected;  // per position
    };
    const std::vector<Case> cases = {
        {5, 0x000000, 0xFFFFFF, {0x000000, 0x3F3F3F, 0x7F7F7F, 0xBFBFBF, 0xFFFFFF}},
        {4, 0x000000, 0x646464, {0x000000, 0x212121, 0x424242, 0x646464}},
        {3, 0xFF0000, 0x0000FF, {0xFF0000, 0x80007F, 0x0000FF}},
    };
    for(lv_grad_dir_t dir : {LV_GRAD_DIR_HOR, LV_GRAD_DIR_VER}) {
        for(const Case& c : cases) {
            open(8, 8, LV_COLOR_FORMAT_RGB888);
            bool hor = dir == LV_GRAD_DIR_HOR;
            lv_obj_t* b = box(1, 1, hor ? c.len : 2, hor ? 2 : c.len, c.from);
            lv_obj_set_style_bg_grad_color(b, lv_color_hex(c.to), 0);
            lv_obj_set_style_bg_grad_dir(b, dir, 0);
            for(int32_t i = 0; i < c.len; i++) {
                EXPECT_EQ(px(hor ? 1 + i : 1, hor ? 1 : 1 + i), c.expected[size_t(i)])
                    << (hor ? "horizontal" : "vertical") << " length " << c.len << " at " << i;
            }
            display.reset();
        }
    }
}

TEST_F(Render, AGradientLongerThan256PixelsReachesItsEndColourOnePixelEarly) {
    open(300, 1, LV_COLOR_FORMAT_L8);
    lv_obj_t* b = box(0, 0, 300, 1, 0x000000);
    lv_obj_set_style_bg_grad_color(b, lv_color_white(), 0);
    lv_obj_set_style_bg_grad_dir(b, LV_GRAD_DIR_HOR, 0);
    EXPECT_EQ(px(0, 0), 0u);
    EXPECT_EQ(px(297, 0), 254u);  // 297 * 255 / 298 = 254
    EXPECT_EQ(px(298, 0), 255u);  // (255 * 300) >> 8 = 298
    EXPECT_EQ(px(299, 0), 255u);
}

TEST_F(Render, ImagesAreRecolouredByLvglsFormulaAndDimmedByTheirOpacity) {
    // recolour: (recolor * opa + pixel * (255 - opa)) >> 8; image opacity
    // mixes like a fill; the object's opacity multiplies it (>> 8).
    struct Case {
        lv_opa_t recolor_opa;
        lv_opa_t image_opa;
        lv_opa_t obj_opa;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, LV_OPA_COVER, LV_OPA_COVER, 0xFFFFFF},
        {LV_OPA_COVER, LV_OPA_COVER, LV_OPA_COVER, 0xFE0000},
        {128, LV_OPA_COVER, LV_OPA_COVER, 0xFE7E7E},
        {0, 128, LV_OPA_COVER, 0x7F7F7F},
        {0, 128, 128, 0x3F3F3F},
    };
    static const uint8_t white[3] = {0xFF, 0xFF, 0xFF};
    lv_image_dsc_t dsc{};
    dsc.header = {LV_IMAGE_HEADER_MAGIC, LV_COLOR_FORMAT_RGB888, 0, 1, 1, 3, 0};
    dsc.data_size = 3;
    dsc.data = white;
    for(const Case& c : cases) {
        open(1, 1, LV_COLOR_FORMAT_RGB888);
        lv_obj_t* img = lv_image_create(lv_screen_active());
        lv_image_set_src(img, &dsc);
        lv_obj_set_style_image_recolor(img, lv_color_hex(0xFF0000), 0);
        lv_obj_set_style_image_recolor_opa(img, c.recolor_opa, 0);
        lv_obj_set_style_image_opa(img, c.image_opa, 0);
        lv_obj_set_style_opa(img, c.obj_opa, 0);
        EXPECT_EQ(px(0, 0), c.expected)
            << int{c.recolor_opa} << " " << int{c.image_opa} << " " << int{c.obj_opa};
        display.reset();
    }
}

TEST_F(Render, TransformedAreaScalesTheCornersAboutThePivot) {
    struct Case {
        int32_t w;
        int32_t h;
        uint16_t scale_x;
        uint16_t scale_y;
        lv_point_t pivot;
        lv_area_t expected;
    };
    const Case cases[] = {
        {4, 2, 256, 256, {2, 1}, {0, 0, 3, 1}},   {4, 2, 512, 512, {0, 0}, {0, 0, 7, 3}},
        {4, 2, 512, 512, {2, 1}, {-2, -1, 5, 2}}, {4, 2, 384, 256, {2, 1}, {-1, 0, 4, 1}},
        {4, 2, 128, 128, {2, 1}, {1, 0, 2, 0}},   {5, 3, 128, 128, {2, 1}, {1, 0, 2, 1}},
        {3, 3, 100, 700, {0, 0}, {0, 0, 0, 7}},
    };
    for(const Case& c : cases) {
        lv_area_t a;
        lv_image_buf_get_transformed_area(&a, c.w, c.h, 0, c.scale_x, c.scale_y, &c.pivot);
        EXPECT_EQ(a, c.expected) << c.w << "x" << c.h << " at " << c.scale_x << "/" << c.scale_y
                                 << " about " << c.pivot.x << "," << c.pivot.y;
    }
}

TEST_F(Render, ScalingAnImageInvalidatesItsTransformedArea) {
    static const uint8_t pixels[4 * 2 * 3] = {};
    lv_image_dsc_t dsc{};
    dsc.header = {LV_IMAGE_HEADER_MAGIC, LV_COLOR_FORMAT_RGB888, 0, 4, 2, 12, 0};
    dsc.data_size = sizeof(pixels);
    dsc.data = pixels;
    open(16, 8, LV_COLOR_FORMAT_RGB888);
    lv_obj_t* img = lv_image_create(lv_screen_active());
    lv_image_set_src(img, &dsc);
    lv_obj_set_pos(img, 6, 3);
    lv_refr_now(display->disp);
    display->flushed.clear();
    lv_image_set_scale(img, 512);  // about the centre (2, 1): -2..5 x -1..2
    lv_refr_now(display->disp);
    ASSERT_EQ(display->flushed.size(), 1u);
    EXPECT_EQ(display->flushed[0], (lv_area_t{4, 2, 11, 5}));
}

TEST_F(Render, ScaledImagesTakeTheSourcePixelsLvglsNearestNeighbourPicks) {
    // Each end of a row goes back through the inverse scale about the pivot
    // ((d - pivot) * 65536 / scale + pivot * 256); the columns between step
    // evenly, half a pixel is added and the result cut to a whole pixel.
    // The half pixel shifts 2x by one source pixel: the first appears once,
    // the last column falls outside the source and stays empty.
    struct Case {
        uint32_t scale;
        int32_t pivot;
        int32_t first;              // display column of the scaled area's left end
        std::vector<int32_t> cols;  // source column per display column, -1: none
    };
    const std::vector<Case> cases = {
        {256, 0, 6, {0, 1, 2, 3}},
        {512, 0, 6, {0, 1, 1, 2, 2, 3, 3, -1}},
        {512, 2, 4, {0, 1, 1, 2, 2, 3, 3, -1}},
        {384, 2, 5, {0, 1, 1, 2, 3, 3}},
        {128, 0, 6, {0, 2}},
        {128, 2, 7, {0, 2}},
    };
    // Four columns of 10, 20, 30, 40 in red; rows differ in blue.
    uint8_t pixels[4 * 3 * 2];
    for(int y = 0; y < 2; y++) {
        for(int x = 0; x < 4; x++) {
            uint8_t* p = &pixels[(y * 4 + x) * 3];
            p[0] = static_cast<uint8_t>(y ? 0x80 : 0);
            p[1] = 0;
            p[2] = static_cast<uint8_t>(10 * (x + 1));
        }
    }
    lv_image_dsc_t dsc{};
    dsc.header = {LV_IMAGE_HEADER_MAGIC, LV_COLOR_FORMAT_RGB888, 0, 4, 2, 12, 0};
    dsc.data_size = sizeof(pixels);
    dsc.data = pixels;
    for(const Case& c : cases) {
        open(16, 8, LV_COLOR_FORMAT_RGB888);
        lv_obj_t* img = lv_image_create(lv_screen_active());
        lv_image_set_src(img, &dsc);
        lv_obj_set_size(img, 16, 8);  // the image at (6, 3), centred
        lv_image_set_pivot(img, c.pivot, 0);
        lv_image_set_scale(img, c.scale);
        for(int32_t x = 0; x < 16; x++) {
            int32_t i = x - c.first;
            int32_t sx = i >= 0 && i < int32_t(c.cols.size()) ? c.cols[size_t(i)] : -1;
            uint32_t expected = sx < 0 ? 0 : uint32_t(10 * (sx + 1)) << 16;
            EXPECT_EQ(px(x, 3), expected)
                << "scale " << c.scale << " pivot " << c.pivot << " x " << x;
        }
        display.reset();
    }
}

TEST_F(Render, ScaledImageRowsFollowTheSameRule) {
    // 2x about the top edge: rows 0, 1, 1, empty (the source has two).
    uint8_t pixels[2 * 3] = {0, 0, 10, 0x80, 0, 10};
    lv_image_dsc_t dsc{};
    dsc.header = {LV_IMAGE_HEADER_MAGIC, LV_COLOR_FORMAT_RGB888, 0, 1, 2, 3, 0};
    dsc.data_size = sizeof(pixels);
    dsc.data = pixels;
    open(4, 6, LV_COLOR_FORMAT_RGB888);
    lv_obj_t* img = lv_image_create(lv_screen_active());
    lv_image_set_src(img, &dsc);
    lv_obj_set_size(img, 4, 6);
    lv_image_set_inner_align(img, LV_IMAGE_ALIGN_TOP_LEFT);
    lv_image_set_pivot(img, 0, 0);
    lv_image_set_scale(img, 512);
    EXPECT_EQ(px(0, 0), 0x0A0000u);
    EXPECT_EQ(px(0, 1), 0x0A0080u);
    EXPECT_EQ(px(0, 2), 0x0A0080u);
    EXPECT_EQ(px(0, 3), 0u);
    EXPECT_EQ(px(1, 0), 0u);  // column 1 takes source column 1, which the source lacks
}

TEST_F(Render, BarIndicatorsAreSizedLikeLvglsBar) {
    // Along the bar: length * (value - min) / range, rounded down; a
    // horizontal indicator spans x1..x1 + that (one pixel more), a vertical
    // one y2 - that + 1..y2; one pixel or less is not drawn. Across: the
    // bar less its padding, but at least 4, centred, as 5 pixels.
    struct Case {
        int32_t w;
        int32_t h;
        int32_t pad;  // top and bottom (horizontal) or left and right
        int32_t min;
        int32_t max;
        int32_t value;
        lv_area_t expected;  // {1, 1, 0, 0}: nothing drawn
    };
    const Case cases[] = {
        {20, 4, 0, 0, 100, 50, {0, 0, 10, 3}},  {20, 4, 0, 0, 100, 100, {0, 0, 19, 3}},
        {20, 4, 0, 0, 100, 0, {1, 1, 0, 0}},    {20, 4, 0, 0, 100, 4, {1, 1, 0, 0}},
        {20, 4, 0, 0, 100, 5, {0, 0, 1, 3}},    {20, 4, 0, 0, 3, 1, {0, 0, 6, 3}},
        {20, 4, 0, 0, 3, 2, {0, 0, 13, 3}},     {20, 4, 0, -50, 50, 0, {0, 0, 10, 3}},
        {20, 10, 4, 0, 100, 50, {0, 3, 10, 7}}, {20, 10, 3, 0, 100, 50, {0, 3, 10, 6}},
        {4, 20, 0, 0, 100, 50, {0, 10, 3, 19}}, {4, 20, 0, 0, 100, 5, {1, 1, 0, 0}},
        {4, 20, 0, 0, 100, 10, {0, 18, 3, 19}}, {10, 20, 4, 0, 100, 50, {3, 10, 7, 19}},
    };
    for(const Case& c : cases) {
        open(20, 20, LV_COLOR_FORMAT_L8);
        lv_obj_t* bar = lv_bar_create(lv_screen_active());
        lv_obj_set_size(bar, c.w, c.h);
        bool hor = c.w >= c.h;
        lv_obj_set_style_pad_ver(bar, hor ? c.pad : 0, 0);
        lv_obj_set_style_pad_hor(bar, hor ? 0 : c.pad, 0);
        lv_obj_set_style_bg_opa(bar, LV_OPA_COVER, LV_PART_INDICATOR);
        lv_obj_set_style_bg_color(bar, lv_color_white(), LV_PART_INDICATOR);
        lv_bar_set_range(bar, c.min, c.max);
        lv_bar_set_value(bar, c.value, LV_ANIM_OFF);
        lv_area_t drawn{1, 1, 0, 0};
        for(int32_t y = 0; y < 20; y++) {
            for(int32_t x = 0; x < 20; x++) {
                if(px(x, y) == 0) continue;
                lv_area_t p{x, y, x, y};
                if(drawn.x1 > drawn.x2)
                    drawn = p;
                else
                    lv_area_join(&drawn, &drawn, &p);
            }
        }
        EXPECT_EQ(drawn, c.expected) << c.w << "x" << c.h << " pad " << c.pad << " range " << c.min
                                     << ".." << c.max << " value " << c.value;
        display.reset();
    }
}

TEST_F(Render, ABarIndicatorIsRoundedAtItsEndByItsOwnRadius) {
    open(20, 6, LV_COLOR_FORMAT_L8);
    lv_obj_t* bar = lv_bar_create(lv_screen_active());
    lv_obj_set_size(bar, 20, 6);
    lv_obj_set_style_bg_opa(bar, LV_OPA_COVER, LV_PART_INDICATOR);
    lv_obj_set_style_bg_color(bar, lv_color_white(), LV_PART_INDICATOR);
    lv_obj_set_style_radius(bar, LV_RADIUS_CIRCLE, LV_PART_INDICATOR);
    lv_bar_set_value(bar, 50, LV_ANIM_OFF);  // x 0..10
    EXPECT_LT(px(0, 0), 255u);
    EXPECT_LT(px(10, 0), 255u);
    EXPECT_EQ(px(9, 3), 255u);
    EXPECT_EQ(px(5, 0), 255u);
    EXPECT_EQ(px(11, 3), 0u);
}

TEST_F(Render, RoundedRectanglesWiderThanOneRunAreSymmetric) {
    // Rows are cut into runs of at most 256 pixels; the cut must not show.
    open(600, 24, LV_COLOR_FORMAT_L8);
    lv_obj_t* b = box(0, 0, 600, 24, 0x808080);
    lv_obj_set_style_radius(b, 10, 0);
    lv_obj_set_style_border_width(b, 3, 0);
    lv_obj_set_style_border_color(b, lv_color_white(), 0);
    lv_obj_set_style_bg_grad_color(b, lv_color_hex(0x808080), 0);
    lv_obj_set_style_bg_grad_dir(b, LV_GRAD_DIR_HOR, 0);
    lv_refr_now(display->disp);
    const auto& buf = display->buf;
    size_t differing = 0;
    for(int32_t y = 0; y < 24; y++) {
        for(int32_t x = 0; x < 600; x++) {
            uint8_t v = buf[size_t(y * 600 + x)];
            differing += v != buf[size_t(y * 600 + 599 - x)];
            differing += v != buf[size_t((23 - y) * 600 + x)];
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(buf[12 * 600 + 300], 0x80);
    EXPECT_EQ(buf[12 * 600 + 1], 0xFF);
    EXPECT_EQ(buf[0], 0);
}

}  // namespace
}  // namespace lvtest
