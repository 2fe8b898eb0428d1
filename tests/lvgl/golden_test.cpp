// Rendered scenes against the committed references in goldens/ (made with
// lvgl_regen and looked at by a person). A mismatch leaves the actual frame
// beside the test binary for comparison; references are never rewritten here.

#include <cstdlib>

#include "scenes.h"

namespace lvtest {
namespace {

class Golden : public LvglTest,
               public testing::WithParamInterface<std::tuple<size_t, lv_color_format_t>> {};

TEST_P(Golden, SceneMatchesItsReferencePixelForPixel) {
    const Scene& scene = scenes()[std::get<0>(GetParam())];
    lv_color_format_t cf = std::get<1>(GetParam());
    std::string name = golden_name(scene, cf);
    Image actual = render_scene(scene, cf);
    Image expected;
    ASSERT_TRUE(read_png(std::string(LVGL_GOLDEN_DIR) + "/" + name + ".png", &expected))
        << "no reference for " << name << ": make one with lvgl_regen " << scene.name;
    ASSERT_EQ(expected.w, actual.w);
    ASSERT_EQ(expected.h, actual.h);
    ASSERT_EQ(expected.cf, actual.cf);
    size_t differing = 0;
    for(size_t i = 0; i < actual.pixels.size(); i++)
        differing += actual.pixels[i] != expected.pixels[i];
    if(differing) write_png(name + ".actual.png", actual);
    EXPECT_EQ(differing, 0u) << name << ": the frame differs; see " << name << ".actual.png";
}

std::string case_name(const testing::TestParamInfo<Golden::ParamType>& info) {
    return golden_name(scenes()[std::get<0>(info.param)], std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Scenes,
                         Golden,
                         testing::Combine(testing::Range<size_t>(0, 7),
                                          testing::Values(LV_COLOR_FORMAT_RGB888,
                                                          LV_COLOR_FORMAT_L8)),
                         case_name);

TEST(GoldenScenes, AllScenesAreTested) {
    EXPECT_EQ(scenes().size(), 7u);
}

}  // namespace
}  // namespace lvtest
