// The screenshot control: the back panel's picture as a PNG, scaled with
// gaps, and the clear refusals that write nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "back_panel.h"
#include "control.h"
#include "controls.h"
#include "png_read.h"
#include "ssd1320.h"
#include "temp_dir.h"
#include "tovi_hal_spi.h"

namespace {

// Each test starts from a freshly attached panel model. SetUp initialises it, sets contrast 200
// and draws a fixed pattern, giving every screenshot a known picture to compare.
class Screenshot : public testing::Test {
protected:
    // Before the first test's heap figure: the bus mutex lives for good.
    static void SetUpTestSuite() {
        // The SPI configuration and the control registration happen once for the whole suite, not
        // once per test.
        tovi_hal_spi_config_init_early();
        sim::register_display_controls();
    }
    void SetUp() override {
        panel = sim::back_panel_attach(sim::BackPanelFrameSignal::Manual);
        ssd1320_init();
        ssd1320_set_contrast(200);
        std::vector<uint8_t> frame(SSD1320_FRAME_SIZE);
        for(size_t i = 0; i < frame.size(); i++)
            frame[i] = static_cast<uint8_t>(i * 13 + i / 80);
        ssd1320_draw(frame.data());
    }
    void TearDown() override { sim::back_panel_detach(); }

    // Output files go into the per-test temporary folder.
    std::string path(const char* name) const { return (folder.path() / name).string(); }

    test::TempDir folder;
    std::shared_ptr<sim::Ssd1320Model> panel;
};

TEST_F(Screenshot, WritesThePanelsPicturePixelForPixel) {
    // With no scale, the control reports the picture's size and path, then ok.
    ASSERT_EQ(sim::control_execute("screenshot back " + path("one.png")),
              "160x80 " + path("one.png") + "\nok\n");
    auto png = test::read_gray_png(path("one.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 160u);
    EXPECT_EQ(png->height, 80u);
    EXPECT_EQ(png->color_type, SPNG_COLOR_TYPE_GRAYSCALE);
    auto picture = panel->picture();
    // The PNG must equal the model's rendered picture byte for byte, not the packed levels.
    EXPECT_EQ(png->pixels, std::vector<uint8_t>(picture.begin(), picture.end()));
}

TEST_F(Screenshot, AScaleDrawsEachPixelAsABlockWithABlackGap) {
    // Scale 4 gives 640 by 320, with each panel pixel becoming a 4 by 4 cell.
    ASSERT_EQ(sim::control_execute("screenshot back " + path("big.png") + " 4"),
              "640x320 " + path("big.png") + "\nok\n");
    auto png = test::read_gray_png(path("big.png"));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, 640u);
    ASSERT_EQ(png->height, 320u);
    auto picture = panel->picture();
    for(uint32_t y = 0; y < png->height; y++) {
        for(uint32_t x = 0; x < png->width; x++) {
            // The last row and column of each cell are black; the other pixels take panel pixel (x
            // / 4, y / 4). For example, x 9, y 2 reads panel pixel (2, 0).
            bool gap = x % 4 == 3 || y % 4 == 3;
            uint8_t expected = gap ? 0 : picture[(y / 4) * 160 + x / 4];
            ASSERT_EQ(png->pixels[y * png->width + x], expected) << x << "," << y;
        }
    }
}

TEST_F(Screenshot, BadRequestsAreRefusedAndWriteNothing) {
    struct Case {
        std::string line;
        std::string error;
    };
    const std::string target = path("never.png");
    // Each bad request gives exactly one error line: an unknown display, a scale of 0, 17 or 2x, a
    // missing path, a missing folder, or a directory as the target.
    const Case cases[] = {
        {"screenshot side " + target,
         "error: unknown display 'side' (displays: back, front, both)\n"},
        {"screenshot back " + target + " 0", "error: the scale is a whole number from 1 to 16\n"},
        {"screenshot back " + target + " 17", "error: the scale is a whole number from 1 to 16\n"},
        {"screenshot back " + target + " 2x", "error: the scale is a whole number from 1 to 16\n"},
        {"screenshot back",
         "error: usage: screenshot <back, front, both> <path.png> [scale 1-16]\n"},
        {"screenshot back " + path("no/such/folder.png"),
         "error: cannot write " + path("no/such/folder.png") + ": No such file or directory\n"},
        {"screenshot back " + folder.path().string(),
         "error: cannot write " + folder.path().string() + ": Is a directory\n"},
    };
    for(const Case& c : cases)
        EXPECT_EQ(sim::control_execute(c.line), c.error) << c.line;
    // No refusal created the target file or the missing folder.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(path("no")));
}

}  // namespace
