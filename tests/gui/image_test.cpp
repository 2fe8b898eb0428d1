// The image widget on the real GUI service: pictures from storage in LVGL's
// ".bin" formats and PNG reach the frame buffers pixel for pixel; a file
// that cannot be used shows the 9 x 9 placeholder.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bin_image.h"
#include "gui_fixture.h"
#include "picture.h"
#include "services/gui/modules/image.h"
#include "services/gui/modules/load_error_image.h"
#include "test_runtime.h"

namespace {

using orvo::assets::BinFormat;
using orvo::assets::Picture;
using test::GuiTest;

// 6 x 3 opaque pixels, each colour its own.
Picture colour_picture() {
    // Values per pixel are 40x+10, 70y+5 and 200-20x, with full alpha. At most they reach 210, 145
    // and 200, so none wraps. Pixel (2, 1), for example, is 90, 75, 160, 255.
    Picture picture = orvo::assets::picture_make(6, 3);
    for(uint32_t y = 0; y < 3; y++) {
        for(uint32_t x = 0; x < 6; x++) {
            uint8_t* p = picture.pixel(x, y);
            p[0] = static_cast<uint8_t>(40 * x + 10);
            p[1] = static_cast<uint8_t>(70 * y + 5);
            p[2] = static_cast<uint8_t>(200 - 20 * x);
            p[3] = 255;
        }
    }
    return picture;
}

Picture gray_picture() {
    // Each of the 18 pixels gets level i*3+16, where i is its byte offset. That gives 16, 28, 40
    // and so on up to 220 at i = 68, the same in all three colour bytes.
    Picture picture = orvo::assets::picture_make(6, 3);
    for(size_t i = 0; i < picture.rgba.size(); i += 4) {
        const auto level = static_cast<uint8_t>(i * 3 + 16);
        std::memset(&picture.rgba[i], level, 3);
        picture.rgba[i + 3] = 255;
    }
    return picture;
}

std::string bin_file(const Picture& picture, BinFormat format) {
    std::vector<uint8_t> bin;
    std::string error;
    // An encoding failure is reported as a test failure, and whatever bytes `bin` holds are still
    // returned.
    EXPECT_TRUE(orvo::assets::bin_encode(picture, format, &bin, &error)) << error;
    return {bin.begin(), bin.end()};
}

std::string png_file(const Picture& picture) {
    const std::vector<uint8_t> png = orvo::assets::png_encode(picture);
    return {png.begin(), png.end()};
}

// The picture at the top left of a frame buffer `width` pixels wide.
bool shows(const uint8_t* frame, int32_t width, size_t pixel_size, const Picture& picture) {
    for(uint32_t y = 0; y < picture.height; y++) {
        for(uint32_t x = 0; x < picture.width; x++) {
            const uint8_t* p = picture.pixel(x, y);
            const uint8_t* f = &frame[(y * width + x) * pixel_size];
            if(pixel_size == 1 ? f[0] != p[0] : (f[0] != p[2] || f[1] != p[1] || f[2] != p[0]))
                return false;
        }
    }
    return true;
}

TEST_F(GuiTest, ImagesOfEveryKindShowPixelForPixel) {
    struct Case {
        const char* name;
        std::string file;
        GuiDisplayId display;
        Picture picture;
    };
    // The gray L8 picture is shown on the back display, whose frame has one byte a pixel. Every
    // other format goes to the 3-byte front frame.
    const std::vector<Case> cases = {
        {"pic.bin", bin_file(colour_picture(), BinFormat::RGB888), GuiDisplayIdFront,
         colour_picture()},
        {"argb.bin", bin_file(colour_picture(), BinFormat::ARGB8888), GuiDisplayIdFront,
         colour_picture()},
        {"indexed.bin", bin_file(colour_picture(), BinFormat::I8), GuiDisplayIdFront,
         colour_picture()},
        {"gray.bin", bin_file(gray_picture(), BinFormat::L8), GuiDisplayIdBack, gray_picture()},
        {"pic.png", png_file(colour_picture()), GuiDisplayIdFront, colour_picture()},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/ext/apps_assets/test/") + c.name;
        // A file put under the "ext" area's apps_assets/test is read back through the
        // "/ext/apps_assets/test/" path.
        put(area("ext") / "apps_assets/test" / c.name, c.file);
        Image* image = nullptr;
        locked([&] {
            image = image_alloc(root(GuiLayerIdMain, c.display));
            EXPECT_TRUE(image_set_source(image, path.c_str()));
        });
        EXPECT_TRUE(wait_drawn([&](const uint8_t* front, const uint8_t* back) {
            return c.display == GuiDisplayIdFront ? shows(front, 72, 3, c.picture)
                                                  : shows(back, 160, 1, c.picture);
        }));
        locked([&] {
            // The image widget takes the picture's own size of 6 x 3.
            EXPECT_EQ(widget_get_width(image_get_base(image)), 6);
            EXPECT_EQ(widget_get_height(image_get_base(image)), 3);
            image_free(image);
        });
        // Gone from the display before the next case draws the same pixels.
        EXPECT_TRUE(wait_drawn([&](const uint8_t* front, const uint8_t* back) {
            return c.display == GuiDisplayIdFront ? !shows(front, 72, 3, c.picture)
                                                  : !shows(back, 160, 1, c.picture);
        }));
    }
}

// Three files are prepared: a good RGB888 file cut by its last byte, a text file, and a good file.
// A fourth path does not exist.
TEST_F(GuiTest, AnImageThatCannotBeUsedShowsThePlaceholder) {
    std::string cut = bin_file(colour_picture(), BinFormat::RGB888);
    cut.resize(cut.size() - 1);
    put(area("ext") / "apps_assets/test/cut.bin", cut);
    put(area("ext") / "apps_assets/test/text.bin", "not a picture at all");
    put(area("ext") / "apps_assets/test/good.bin", bin_file(colour_picture(), BinFormat::RGB888));
    Image* image = nullptr;
    locked([&] {
        image = image_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        // A refused file also replaces a good picture.
        EXPECT_TRUE(image_set_source(image, "/ext/apps_assets/test/good.bin"));
        for(const char* path : {"/ext/apps_assets/test/text.bin", "/ext/apps_assets/test/cut.bin",
                                "/ext/apps_assets/test/missing.bin"}) {
            SCOPED_TRACE(path);
            EXPECT_FALSE(image_set_source(image, path));
            EXPECT_EQ(lv_image_get_src(image->image), &I_load_error_9x9);
        }
    });
    // Row 0 all magenta; row 4 magenta at 0, 4 and 8 only.
    EXPECT_TRUE(wait_drawn([](const uint8_t* front, const uint8_t*) {
        auto magenta = [&](int x, int y) {
            const uint8_t* p = &front[(y * 72 + x) * 3];
            return p[0] == 0xFF && p[1] == 0x00 && p[2] == 0xFF;
        };
        for(int x = 0; x < 9; x++) {
            if(!magenta(x, 0) || magenta(x, 4) != (x == 0 || x == 4 || x == 8)) return false;
        }
        return !magenta(9, 0);
    }));
}

using ImageDeathTest = GuiTest;

TEST_F(ImageDeathTest, MisuseStopsTheSystem) {
    // A null parent, a null image and a null path each stop the system.
    EXPECT_CRASH(image_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(image_set_source(nullptr, "/ext/a.bin"), "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     image_set_source(image_alloc(root(GuiLayerIdMain, GuiDisplayIdFront)),
                                      nullptr);
                 }),
                 "tovi_check failed");
}

}  // namespace
