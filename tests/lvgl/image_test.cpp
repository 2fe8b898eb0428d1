// Images: the ".bin" decoder for each colour format the firmware's assets use,
// PNG, descriptors, opacity and recolouring, missing and broken files, and
// the paths the file-system driver sees.

#include <cstdio>
#include <fstream>

#include "lvgl_env.h"
#include "scenes.h"
#include "temp_dir.h"

namespace lvtest {
namespace {

// Every test draws on an 8 x 4 RGB888 display over an opaque black screen, so any pixel the image
// leaves uncovered or transparent reads 0.
class Images : public LvglTest {
protected:
    void SetUp() override {
        LvglTest::SetUp();
        display = std::make_unique<Display>(8, 4, LV_COLOR_FORMAT_RGB888);
        lv_obj_set_style_bg_opa(lv_screen_active(), LV_OPA_COVER, 0);
        lv_obj_set_style_bg_color(lv_screen_active(), lv_color_black(), 0);
        img = lv_image_create(lv_screen_active());
    }
    void TearDown() override {
        display.reset();
        LvglTest::TearDown();
    }
    // Refreshes before reading, so each change made since shows. RGB888 keeps blue first in
    // memory, so the bytes 0x10 0x20 0x30 read back as 0x302010.
    uint32_t px(int32_t x, int32_t y) {
        lv_refr_now(display->disp);
        const uint8_t* p = &display->buf[static_cast<size_t>((y * 8 + x) * 3)];
        return (uint32_t{p[2]} << 16) | (p[1] << 8) | p[0];
    }
    std::string file(const char* name) { return (dir.path() / name).string(); }

    // Members are destroyed after TearDown, so the temporary files outlive the display.
    test::TempDir dir;
    std::unique_ptr<Display> display;
    lv_obj_t* img = nullptr;
};

TEST_F(Images, BinFilesOfEachColourFormatDecode) {
    struct Case {
        lv_color_format_t cf;
        std::vector<uint8_t> data;  // 2 x 1 pixels (indexed: palette first)
        uint32_t left;
        uint32_t right;
    };
    // Pixels are written blue first. The ARGB pixel with alpha 0 shows the black screen, and the
    // XRGB fourth byte is ignored. RGB565 is little-endian, so 0xF800 is full red and 0x001F full
    // blue. I1 data is two 4-byte palette entries and then 0x40, whose top two bits pick entries 0
    // and 1.
    const Case cases[] = {
        {LV_COLOR_FORMAT_RGB888, {0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF}, 0x302010, 0xFFFFFF},
        {LV_COLOR_FORMAT_ARGB8888,
         {0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
         0x302010,
         0x000000},
        {LV_COLOR_FORMAT_XRGB8888, {0x10, 0x20, 0x30, 0x00, 1, 2, 3, 0x00}, 0x302010, 0x030201},
        {LV_COLOR_FORMAT_L8, {0x00, 0x80}, 0x000000, 0x808080},
        {LV_COLOR_FORMAT_RGB565, {0x00, 0xF8, 0x1F, 0x00}, 0xFF0000, 0x0000FF},
        {LV_COLOR_FORMAT_I1, {0, 0, 0, 0, 0x00, 0xFF, 0x00, 0xFF, 0x40}, 0x000000, 0x00FF00},
    };
    for(const Case& c : cases) {
        ASSERT_TRUE(write_bin(file("p.bin"), c.cf, 2, 1, c.data));
        lv_image_set_src(img, file("p.bin").c_str());
        ASSERT_NE(lv_image_get_src(img), nullptr) << c.cf;
        lv_obj_update_layout(img);
        EXPECT_EQ(lv_obj_get_width(img), 2);
        EXPECT_EQ(px(0, 0), c.left) << "format " << c.cf;
        EXPECT_EQ(px(1, 0), c.right) << "format " << c.cf;
    }
}

// Image pixels use LVGL's RGB888 order, blue first, so 0,0,255 is red.
TEST_F(Images, PngFilesDecode) {
    Image png;
    png.w = 2;
    png.h = 2;
    png.cf = LV_COLOR_FORMAT_RGB888;
    png.pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 9, 9, 9};
    ASSERT_TRUE(write_png(file("p.png"), png));
    lv_image_set_src(img, file("p.png").c_str());
    EXPECT_EQ(px(0, 0), 0xFF0000u);
    EXPECT_EQ(px(1, 1), 0x090909u);
}

// short.bin's header promises two rows but holds only one, and text.bin has no image header. Each
// name first gets ok.bin, so the check shows a bad file clearing an existing source.
TEST_F(Images, MissingTruncatedAndForeignFilesLeaveNoSource) {
    std::vector<uint8_t> rgb(6, 0x55);
    write_bin(file("ok.bin"), LV_COLOR_FORMAT_RGB888, 2, 1, rgb);
    write_bin(file("short.bin"), LV_COLOR_FORMAT_RGB888, 2, 2, rgb);  // half its rows
    std::ofstream(file("text.bin")) << "not an image at all";
    for(const char* name : {"missing.bin", "short.bin", "text.bin"}) {
        lv_image_set_src(img, file("ok.bin").c_str());
        lv_image_set_src(img, file(name).c_str());
        EXPECT_EQ(lv_image_get_src(img), nullptr) << name;
        EXPECT_EQ(px(0, 0), 0u) << name;
    }
}

// The log callback is a captureless lambda, so it can only reach a static like this one.
std::vector<std::pair<lv_log_level_t, std::string>>& log_lines() {
    static std::vector<std::pair<lv_log_level_t, std::string>> lines;
    return lines;
}

TEST_F(Images, AFileThatCannotBeReadIsReportedToTheLogCallbackAsAWarningLine) {
    log_lines().clear();
    lv_log_register_print_cb(
        [](lv_log_level_t level, const char* buf) { log_lines().emplace_back(level, buf); });
    lv_image_set_src(img, file("missing.bin").c_str());
    ASSERT_EQ(log_lines().size(), 1u);
    EXPECT_EQ(log_lines()[0].first, LV_LOG_LEVEL_WARN);
    EXPECT_NE(log_lines()[0].second.find(file("missing.bin")), std::string::npos);
    EXPECT_EQ(log_lines()[0].second.back(), '\n');
}

TEST_F(Images, OpacityAndRecolourMixTheImage) {
    ASSERT_TRUE(write_bin(file("w.bin"), LV_COLOR_FORMAT_RGB888, 2, 1,
                          {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    lv_image_set_src(img, file("w.bin").c_str());
    // LVGL's mixing divides by 256: 255 * 127 >> 8 = 126, 255 * 255 >> 8 = 254.
    lv_obj_set_style_image_opa(img, LV_OPA_50, 0);
    EXPECT_EQ(px(0, 0), 0x7E7E7Eu);
    lv_obj_set_style_image_opa(img, LV_OPA_COVER, 0);
    lv_obj_set_style_image_recolor(img, lv_color_hex(0xFF0000), 0);
    lv_obj_set_style_image_recolor_opa(img, LV_OPA_COVER, 0);
    EXPECT_EQ(px(0, 0), 0xFE0000u);
}

// The descriptor's pixels are not copied. Byte 3 is the blue byte of pixel 1, so after the change
// and an invalidation 0x060504 reads 0x060540.
TEST_F(Images, DescriptorsAreDrawnFromTheirLiveData) {
    uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    lv_image_dsc_t dsc{};
    dsc.header.magic = LV_IMAGE_HEADER_MAGIC;
    dsc.header.cf = LV_COLOR_FORMAT_RGB888;
    dsc.header.w = 2;
    dsc.header.h = 1;
    dsc.header.stride = 6;
    dsc.data_size = 6;
    dsc.data = data;
    lv_image_set_src(img, &dsc);
    EXPECT_EQ(lv_image_get_src(img), &dsc);
    EXPECT_EQ(px(1, 0), 0x060504u);
    data[3] = 0x40;
    // Changing data marks nothing dirty, so this invalidation is what makes px's refresh redraw
    // the image.
    lv_obj_invalidate(img);
    EXPECT_EQ(px(1, 0), 0x060540u);
}

struct SeenPaths {
    std::vector<std::string> paths;
};

SeenPaths& seen() {
    static SeenPaths s;
    return s;
}

TEST_F(Images, PathsWithoutADriveLetterReachTheDefaultDriveUnchanged) {
    // LVGL keeps a registered driver by pointer, so it must outlive the registration.
    static lv_fs_drv_t drv;
    lv_fs_drv_init(&drv);
    drv.letter = 'Z';
    // The callback records the path with the 'Z:' prefix already stripped. Returning null makes
    // every open through this driver fail.
    drv.open_cb = [](lv_fs_drv_t*, const char* path, lv_fs_mode_t) -> void* {
        seen().paths.push_back(path);
        return nullptr;
    };
    lv_fs_drv_register(&drv);
    seen().paths.clear();
    lv_fs_file_t f;
    EXPECT_NE(lv_fs_open(&f, "Z:/ext/a.bin", LV_FS_MODE_RD), LV_FS_RES_OK);
    EXPECT_EQ(seen().paths, std::vector<std::string>{"/ext/a.bin"});
    // The default drive is the stdio driver of the test environment.
    EXPECT_NE(lv_fs_open(&f, "/ext/apps_assets/none.bin", LV_FS_MODE_RD), LV_FS_RES_OK);
    // A missing file on the default drive fails with LV_FS_RES_UNKNOWN.
    EXPECT_EQ(lv_fs_open(&f, file("none").c_str(), LV_FS_MODE_RD), LV_FS_RES_UNKNOWN);
    std::ofstream(file("x")) << "abc";
    ASSERT_EQ(lv_fs_open(&f, file("x").c_str(), LV_FS_MODE_RD), LV_FS_RES_OK);
    char buf[4] = {};
    uint32_t got = 0;
    EXPECT_EQ(lv_fs_read(&f, buf, 3, &got), LV_FS_RES_OK);
    EXPECT_EQ(std::string(buf, got), "abc");
    EXPECT_EQ(lv_fs_close(&f), LV_FS_RES_OK);
}

}  // namespace
}  // namespace lvtest
