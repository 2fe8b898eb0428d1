// The card's default content in the firmware: every image and animation the
// build lays on a new card loads in the image widgets, every sound is whole
// samples, and the web server's pages are there.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "services/gui/modules/anim_image.h"
#include "services/gui/modules/image.h"

namespace {

namespace fs = std::filesystem;
using CardAssets = test::GuiTest;

TEST_F(CardAssets, EveryImageAndAnimationOfTheDefaultCardLoads) {
    const fs::path content = ORVOBAR_CARD_CONTENT;
    ASSERT_TRUE(fs::is_directory(content / "apps_assets")) << content;
    fs::copy(content, area("ext"),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    size_t images = 0, animations = 0, sounds = 0, web_files = 0, lottie = 0;
    for(const fs::directory_entry& entry : fs::recursive_directory_iterator(content)) {
        if(!entry.is_regular_file()) continue;
        const std::string card_path = "/ext/" + fs::relative(entry.path(), content).string();
        SCOPED_TRACE(card_path);
        const std::string extension = entry.path().extension().string();
        if(extension == ".snd") {
            EXPECT_GT(entry.file_size(), 0u);
            EXPECT_EQ(entry.file_size() % 2, 0u);
            sounds++;
            continue;
        }
        // The Lottie player's animations play through the Lottie service.
        if(card_path.starts_with("/ext/apps_assets/lottie_player/") && extension == ".json") {
            EXPECT_GT(entry.file_size(), 0u);
            lottie++;
            continue;
        }
        if(card_path.starts_with("/ext/apps_assets/web_server/www/")) {
            EXPECT_GT(entry.file_size(), 0u);
            web_files++;
            continue;
        }
        locked([&] {
            Widget* parent = root(GuiLayerIdMain, GuiDisplayIdFront);
            if(extension == ".bin") {
                Image* image = image_alloc(parent);
                EXPECT_TRUE(image_set_source(image, card_path.c_str()));
                image_free(image);
                images++;
            } else if(extension == ".anim") {
                AnimImage* anim = anim_image_alloc(parent);
                EXPECT_TRUE(anim_image_set_source(anim, card_path.c_str()));
                anim_image_free(anim);
                animations++;
            } else {
                ADD_FAILURE() << "unknown asset kind";
            }
        });
    }
    EXPECT_GE(images, 30u);
    EXPECT_GE(animations, 20u);
    EXPECT_GE(sounds, 4u);
    EXPECT_TRUE(fs::is_regular_file(content / "apps_assets/web_server/www/index.html"));
    EXPECT_GE(web_files, 1u);
    // tools/setup.sh fetches them; the card has them when they are there.
    if(fs::is_directory(ORVO_DEPS_LOTTIE)) {
        EXPECT_GE(lottie, 1u);
    }
}

}  // namespace
