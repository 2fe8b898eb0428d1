/*
 * Checks the preset tables that the app ships. Status-light commands are compared byte by byte in
 * the order the coprocessor receives them. The transition overlay presets are checked for their
 * kind, blend mode, effect, timings and mask. Every animation path found in the transitions,
 * progress bars and indicator sources must start with the application's assets folder and name a
 * .anim file.
 */
#include "orvo_presets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The bytes of a status-light command as the coprocessor receives them.
std::string wire_bytes(const StatusLightsCommand& command) {
    // Reads the command's first four bytes in memory order, so the command must be at least four
    // bytes long; any further bytes are not compared.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&command);
    char text[16];
    // Each byte becomes two lowercase hex digits joined by single spaces: 11 characters plus the
    // terminator, which fits in 16.
    snprintf(text, sizeof(text), "%02x %02x %02x %02x", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

// The first byte selects the preset and the three after it carry the colour, in the blue, green,
// red order the test name gives. An all-zero command is the off state.
TEST(OrvoPresets, StatusLightColoursGoOutBlueGreenRed) {
    EXPECT_EQ(wire_bytes(orvo_status_lights[OrvoStatusLightsTypeOff]), "00 00 00 00");
    EXPECT_EQ(wire_bytes(orvo_status_lights[OrvoStatusLightsTypeWork]), "01 00 00 96");
    EXPECT_EQ(wire_bytes(orvo_status_lights[OrvoStatusLightsTypeRest]), "01 05 96 0a");
}

TEST(OrvoPresets, TransitionsUseTheirBlendTimingsAndMasks) {
    const TransitionOverlayPreset& fade = orvo_transitions[OrvoTransitionTypeDefault];
    EXPECT_EQ(fade.type, TransitionOverlayTypeColor);
    EXPECT_EQ(fade.timings.in_ms, 200u);
    // Summing the channels checks that all three are zero in a single expectation.
    EXPECT_EQ(fade.mask.color.r + fade.mask.color.g + fade.mask.color.b, 0);

    const TransitionOverlayPreset& select = orvo_transitions[OrvoTransitionTypeSelect];
    EXPECT_EQ(select.type, TransitionOverlayTypeMask);
    EXPECT_EQ(select.blend_mode, TransitionOverlayBlendModeAdd);
    EXPECT_EQ(select.effect, TransitionOverlayEffectPress);
    EXPECT_EQ(select.timings.in_ms, 100u);
    EXPECT_EQ(select.timings.out_ms, 1000u);

    const TransitionOverlayPreset& done = orvo_transitions[OrvoTransitionTypeRestDone];
    EXPECT_EQ(done.timings.in_ms, 134u);
    EXPECT_STREQ(done.mask.file_path,
                 "/ext/apps_assets/orvo/animations/transition_done_green_72x16.anim");
    EXPECT_EQ(orvo_transitions[OrvoTransitionTypeAutomatic].blend_mode,
              TransitionOverlayBlendModeMultiply);
}

TEST(OrvoPresets, EveryAnimationLiesUnderTheApplicationsAssets) {
    std::vector<const char*> paths;
    // Only mask transitions carry a file path, so colour transitions are skipped here.
    for(const auto& transition : orvo_transitions) {
        if(transition.type == TransitionOverlayTypeMask) paths.push_back(transition.mask.file_path);
    }
    for(const auto& bar : orvo_progress_bar)
        paths.push_back(bar.file_path);
    for(const char* path : orvo_indicator_anim_sources.states)
        paths.push_back(path);
    for(const char* path : orvo_indicator_anim_sources.transitions)
        paths.push_back(path);
    // The total pins how many paths the four tables supply together, so adding or removing an
    // entry in any of them changes this count.
    ASSERT_EQ(paths.size(), 7u + 2u + 4u + 1u);
    for(const char* path : paths) {
        ASSERT_NE(path, nullptr);
        // `rfind` with position 0 can only match at the start, so this is a starts-with test. The
        // `.anim` check accepts the suffix anywhere in the path.
        EXPECT_EQ(std::string(path).rfind("/ext/apps_assets/orvo/animations/", 0), 0u) << path;
        EXPECT_NE(std::string(path).find(".anim"), std::string::npos) << path;
    }
    EXPECT_STREQ(orvo_indicator_anim_sources.states[TimerIndicatorStateRestBig],
                 "/ext/apps_assets/orvo/animations/rest_label_70x14.anim");
    EXPECT_EQ(orvo_progress_bar[1].trough_color.g, 59);
    EXPECT_EQ(orvo_progress_bar[1].trough_color.b, 40);
}

}  // namespace
