/*
 * Checks what the simulated displays show against stored PNG golden pictures, or rewrites those
 * pictures when ORVO_REGEN_GOLDENS is set to 1. show_frames first waits for the GUI thread to
 * finish: no animation may be running and no display may have areas left to redraw. It then waits
 * until the display models have shown the last frame. expect_golden takes the front LED chain's
 * RGB picture or the back panel's one-byte picture, scales it up and compares it byte for byte
 * with the stored file. put_icon encodes a small PNG into the card area for tests that need an
 * icon file.
 */
#include "widget_goldens.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "png_read.h"
#include "screen_image.h"
#include "src/lv_internal.h"

namespace test {

namespace {

// Each display pixel becomes a kScale x kScale block in the golden files.
constexpr int kScale = 4;

bool regenerating() {
    const char* value = std::getenv("ORVO_REGEN_GOLDENS");
    // Only exactly "1" turns regeneration on; any other value leaves it off.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

bool WidgetTest::settled() {
    return wait_drawn([&](const uint8_t*, const uint8_t*) {
        if(lv_anim_count_running() != 0) return false;
        for(const GuiDisplay& display : gui->displays) {
            // Laying out first: an object not yet sized has invalidated
            // nothing, whatever it will cover.
            lv_display_t* d = display.lv_display;
            for(lv_obj_t* layer : {lv_display_get_layer_bottom(d), lv_display_get_screen_active(d),
                                   lv_display_get_layer_top(d), lv_display_get_layer_sys(d)})
                lv_obj_update_layout(layer);
            // Areas waiting to be redrawn, or a full invalidation, mean another frame is still to
            // come.
            if(!d->inv_areas.empty() || d->inv_full) return false;
        }
        return true;
    });
}

void WidgetTest::show_frames() {
    // The GUI thread draws: once nothing is left to lay out, animate or
    // redraw, both display services have had the last frame.
    ASSERT_TRUE(settled());
    // A settled GUI is not enough on its own: the display models must also have shown that last
    // frame.
    ASSERT_TRUE(wait_models_show_frames());
}

void WidgetTest::expect_golden(GuiDisplayId display, const std::string& name) {
    sim::ScreenImage image;
    if(display == GuiDisplayIdFront) {
        image.width = sim::LedChainModel::kWidth;
        image.height = sim::LedChainModel::kHeight;
        image.channels = 3;
        image.pixels = chain->picture();
    } else {
        const sim::Ssd1320Model::Picture picture = panel->picture();
        image.width = sim::Ssd1320Model::kWidth;
        image.height = sim::Ssd1320Model::kHeight;
        image.channels = 1;
        image.pixels.assign(picture.begin(), picture.end());
    }
    const sim::ScreenImage scaled = sim::screen_image_scaled(image, kScale);
    const std::string file = std::string(GUI_GOLDEN_DIR) + "/" + name +
                             (display == GuiDisplayIdFront ? "_front.png" : "_back.png");
    if(regenerating()) {
        std::string error;
        // When regenerating, the file is rewritten and nothing is compared, so the check passes
        // whatever is shown.
        ASSERT_TRUE(sim::screen_image_write_png(scaled, file, error)) << error;
        return;
    }
    // Decoded in the channel layout of the scaled picture, so that the two buffers line up byte
    // for byte.
    const auto golden = read_png(file, scaled.channels == 3 ? SPNG_FMT_RGB8 : SPNG_FMT_G8);
    ASSERT_TRUE(golden.has_value()) << file << " is missing: run with ORVO_REGEN_GOLDENS=1";
    ASSERT_EQ(golden->width, static_cast<uint32_t>(scaled.width)) << file;
    ASSERT_EQ(golden->height, static_cast<uint32_t>(scaled.height)) << file;
    size_t differing = 0;
    // Counts differing bytes rather than pixels, so the failure reports how far the picture is
    // off.
    for(size_t i = 0; i < scaled.pixels.size(); i++)
        if(golden->pixels[i] != scaled.pixels[i]) differing++;
    EXPECT_EQ(differing, 0u) << "bytes differing from " << file;
}

void WidgetTest::expect_goldens(const std::string& name) {
    show_frames();
    expect_golden(GuiDisplayIdFront, name);
    expect_golden(GuiDisplayIdBack, name);
}

std::string WidgetTest::put_icon(const std::string& file_name, uint8_t r, uint8_t g, uint8_t b) {
    // A filled diamond on a transparent ground (RGBA), so that the picture
    // shows where the icon sits and how the themes recolour it.
    constexpr uint32_t kSize = 9;
    std::vector<uint8_t> pixels;
    for(int y = 0; y < static_cast<int>(kSize); y++) {
        for(int x = 0; x < static_cast<int>(kSize); x++) {
            // The diamond holds the pixels whose distance |x - 4| + |y - 4| from the centre is at
            // most 4: the tip (0, 4) is inside, while the corner (0, 0) at 8 is transparent.
            const bool inside = std::abs(x - 4) + std::abs(y - 4) <= 4;
            pixels.insert(pixels.end(), {r, g, b, static_cast<uint8_t>(inside ? 255 : 0)});
        }
    }
    std::string png;
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_stream(
        ctx,
        [](spng_ctx*, void* user, void* data, size_t length) {
            static_cast<std::string*>(user)->append(static_cast<const char*>(data), length);
            return 0;
        },
        &png);
    spng_ihdr header{};
    header.width = kSize;
    header.height = kSize;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &header);
    const int error =
        spng_encode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    spng_ctx_free(ctx);
    EXPECT_EQ(error, 0) << spng_strerror(error);
    // The file is written into the card area, and the returned path is the one GUI code uses under
    // /ext.
    put(area("ext") / file_name, png);
    return "/ext/" + file_name;
}

}  // namespace test
