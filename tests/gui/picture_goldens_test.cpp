// Golden screenshots of the picture widgets with the card's own assets:
// still images on both displays, a frame of an animation, and a snapshot of
// the front display blurred and dimmed over it.

#include <gtest/gtest.h>

#include <filesystem>

#include "services/gui/modules/anim_image.h"
#include "services/gui/modules/image.h"
#include "services/gui/modules/snap_image.h"
#include "widget_goldens.h"

namespace {

namespace fs = std::filesystem;

class PictureGoldens : public test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        fs::copy(ORVOBAR_CARD_CONTENT, area("ext"),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    Image* image_at(GuiDisplayId display, const char* path, Align align, int32_t x) {
        Image* image = image_alloc(root(GuiLayerIdMain, display));
        EXPECT_TRUE(image_set_source(image, path)) << path;
        widget_set_align(image_get_base(image), align);
        widget_set_pos(image_get_base(image), x, 0);
        return image;
    }
};

TEST_F(PictureGoldens, ImagesFromTheCard) {
    locked([&] {
        image_at(GuiDisplayIdFront, "/ext/apps_assets/orvo/images/rest_done_72x16.bin",
                 AlignTopLeft, 0);
        image_at(GuiDisplayIdBack, "/ext/apps_assets/orvo/images/header_orvo_39x16.bin",
                 AlignLeftMid, 4);
        image_at(GuiDisplayIdBack, "/ext/apps_assets/settings/images/settings_back_18x18.bin",
                 AlignCenter, 0);
        image_at(GuiDisplayIdBack, "/ext/apps_assets/status_bar/images/battery_8x18.bin",
                 AlignRightMid, -4);
    });
    expect_goldens("images");
}

TEST_F(PictureGoldens, AnAnimationFrameAndASnapshotBlurredAndDimmed) {
    AnimImage* anim = nullptr;
    locked([&] {
        anim = anim_image_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        ASSERT_TRUE(anim_image_set_source(
            anim, "/ext/apps_assets/orvo/animations/orvo_waiting_72x16.anim"));
        anim_image_set_range(anim, 30, 30, false, false);
    });
    show_frames();
    expect_golden(GuiDisplayIdFront, "anim_image");

    // The snapshot on the top layer covers the animation with its own copy,
    // softened and darkened as overlays use it.
    locked([&] {
        anim_image_stop(anim);
        SnapImage* snap = snap_image_alloc(root(GuiLayerIdTop, GuiDisplayIdFront));
        snap_image_set_effect(snap, SnapImageEffectBlur, 200);
        snap_image_set_effect(snap, SnapImageEffectDim, 128);
        snap_image_capture_display(snap);
    });
    show_frames();
    expect_golden(GuiDisplayIdFront, "snap_blur_dim");
}

}  // namespace
