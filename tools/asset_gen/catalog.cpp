/*
 * Builds the fixed list of card assets once and provides the path helpers the generator uses to
 * name output files and to check sizes. Each entry pairs a card path under kCardRoot with its
 * kind. Images carry the display they belong to, animations carry a lambda that builds their
 * AnimSource only when called, and sounds carry a SoundId. asset_catalog builds the list on its
 * first call and returns the same vector afterwards. card_stem and size_from_name read only the
 * path, so the NNxNN in each name must agree with what the pixel map or animation actually
 * produces.
 */
#include "catalog.h"

#include <charconv>

namespace asset_gen {
namespace {

// Shared by the red and green transitions, progress bars, labels and waiting screens so the work
// and rest colours match everywhere.
const Color kWorkRed = rgb(0xFF2A1F);
const Color kRestGreen = rgb(0x13F562);

// kCardRoot is a const char*, so adding the std::string concatenates. Image entries have no
// animation source and keep the default SoundId.
CatalogEntry image(std::string path, Display display) {
    return {kCardRoot + std::move(path), AssetKind::Image, display, {}, {}};
}

// Animations are always registered for the front display.
CatalogEntry anim(std::string path, std::function<AnimSource()> source) {
    return {kCardRoot + std::move(path), AssetKind::Anim, Display::Front, std::move(source), {}};
}

// Sounds use Display::None, which no image check looks at.
CatalogEntry sound(std::string path, SoundId id) {
    return {kCardRoot + std::move(path), AssetKind::Sound, Display::None, {}, id};
}

// The order here is the order of generation, of the manifest lines and of the items on the contact
// sheet.
std::vector<CatalogEntry> build_catalog() {
    // At kFps = 60, each start-menu item idles for 120 frames (2 s) and then spends 10 frames in
    // its transition.
    constexpr int kStartMenuIdle = 120;
    constexpr int kStartMenuTransition = 10;
    return {
        // Screen transitions with the overlay's in/out timings.
        anim("orvo/animations/transition_oval_72x16.anim",
             [] { return oval_transition(340, 340); }),
        anim("orvo/animations/transition_skip_72x16.anim",
             [] { return skip_transition(250, 250); }),
        anim("orvo/animations/transition_select_72x16.anim",
             [] { return select_transition(100, 1000, rgb(0x9CC4FF)); }),
        anim("orvo/animations/transition_select_red_72x16.anim",
             [] { return select_transition(100, 1000, kWorkRed); }),
        anim("orvo/animations/transition_select_green_72x16.anim",
             [] { return select_transition(100, 1000, kRestGreen); }),
        anim("orvo/animations/transition_done_red_72x16.anim",
             [] { return done_transition(134, 1000, kWorkRed); }),
        anim("orvo/animations/transition_done_green_72x16.anim",
             [] { return done_transition(134, 1000, kRestGreen); }),
        anim("orvo/animations/transition_pause_72x16.anim", [] { return pause_transition(); }),
        // Timer screen.
        anim("orvo/animations/progress_bar_orvo_71x1.anim",
             [] { return progress_fill(kWorkRed, rgb(0xFFB0A0)); }),
        anim("orvo/animations/progress_bar_rest_71x1.anim",
             [] { return progress_fill(kRestGreen, rgb(0xC8FFD8)); }),
        anim("orvo/animations/orvo_label_40x14.anim",
             [] { return timer_label("ORVO", kWorkRed, 40); }),
        anim("orvo/animations/rest_label_40x14.anim",
             [] { return timer_label("REST", kRestGreen, 40); }),
        anim("orvo/animations/orvo_label_70x14.anim",
             [] { return timer_label("ORVO", kWorkRed, 70); }),
        anim("orvo/animations/rest_label_70x14.anim",
             [] { return timer_label("REST", kRestGreen, 70); }),
        anim("orvo/animations/orvo_label_transition_70x14.anim",
             [] { return timer_label_shrink("ORVO", kWorkRed); }),
        // Scenes.
        anim("orvo/animations/start_logo_41x16.anim", [] { return start_logo(); }),
        anim("orvo/animations/start_menu_31x16.anim",
             [] { return start_menu(kStartMenuIdle, kStartMenuTransition); }),
        anim("orvo/animations/overview_72x16.anim", [] { return overview_background(); }),
        anim("orvo/animations/finish_waiting_72x16.anim",
             [] { return waiting_screen(WaitingKind::Finish); }),
        anim("orvo/animations/orvo_waiting_72x16.anim",
             [] { return waiting_screen(WaitingKind::Work); }),
        anim("orvo/animations/rest_waiting_72x16.anim",
             [] { return waiting_screen(WaitingKind::Rest); }),

        image("orvo/images/header_orvo_39x16.bin", Display::Back),
        image("orvo/images/start_12x12.bin", Display::Back),
        image("orvo/images/setup_12x12.bin", Display::Back),
        image("orvo/images/rest_done_72x16.bin", Display::Front),
        image("orvo/images/timer_8x8.bin", Display::Front),
        image("orvo/images/theme_8x8.bin", Display::Front),
        image("orvo/images/timer_12x12.bin", Display::Back),
        image("orvo/images/theme_12x12.bin", Display::Back),
        image("orvo/images/tick_red_6x5.bin", Display::Front),
        image("orvo/images/pause_5x5.bin", Display::Front),
        image("orvo/images/active_indicator_left_28x7.bin", Display::Back),
        image("orvo/images/active_indicator_right_28x7.bin", Display::Back),

        image("status_bar/images/ble_6x8.bin", Display::Back),
        image("status_bar/images/wifi_8x8.bin", Display::Back),
        image("status_bar/images/sound_on_8x8.bin", Display::Back),
        image("status_bar/images/sound_off_8x8.bin", Display::Back),
        image("status_bar/images/usb_8x12.bin", Display::Back),
        image("status_bar/images/battery_8x18.bin", Display::Back),
        image("status_bar/images/battery_charging_4x7.bin", Display::Back),
        image("status_bar/images/battery_error_2x9.bin", Display::Back),

        image("settings/images/settings_back_7x7.bin", Display::Back),
        image("settings/images/settings_front_13x13.bin", Display::Front),
        image("settings/images/settings_back_18x18.bin", Display::Back),
        image("settings/images/sound_front_7x7.bin", Display::Front),
        image("settings/images/brightness_front_7x7.bin", Display::Front),
        image("settings/images/debug_front_7x7.bin", Display::Front),
        image("settings/images/sound_on_front_7x7.bin", Display::Front),
        image("settings/images/sound_off_front_7x7.bin", Display::Front),
        image("settings/images/sound_on_back_12x12.bin", Display::Back),
        image("settings/images/sound_off_back_12x12.bin", Display::Back),
        image("settings/images/brightness_back_12x12.bin", Display::Back),
        image("settings/images/debug_back_12x12.bin", Display::Back),

        sound("orvo/sounds/countdown_tick.snd", SoundId::CountdownTick),
        sound("orvo/sounds/countdown_finish.snd", SoundId::CountdownFinish),
        sound("orvo/sounds/session_completed.snd", SoundId::SessionCompleted),
        sound("settings/sounds/volume_change.snd", SoundId::VolumeChange),
    };
}

}  // namespace

// A function-local static is initialised once, on first call, and lives until exit, so the
// returned reference stays valid for the whole run.
const std::vector<CatalogEntry>& asset_catalog() {
    static const std::vector<CatalogEntry> catalog = build_catalog();
    return catalog;
}

// Assumes card_path starts with kCardRoot: only that prefix's length is skipped, and the prefix is
// not checked. If there is no '.', rfind yields npos and substr keeps the whole stem.
std::string card_stem(const std::string& card_path) {
    std::string stem = card_path.substr(std::string(kCardRoot).size());
    return stem.substr(0, stem.rfind('.'));
}

// Only the part after the last '_' is parsed, so "rest_done_72x16.anim" gives (72, 16) and
// "tick_red_6x5.bin" gives (6, 5), while "start_logo.anim" has no digits there and gives nullopt.
std::optional<std::pair<int, int>> size_from_name(const std::string& card_path) {
    std::string stem = card_stem(card_path);
    size_t underscore = stem.rfind('_');
    if(underscore == std::string::npos) return std::nullopt;
    const char* p = stem.data() + underscore + 1;
    const char* end = stem.data() + stem.size();
    int w = 0, h = 0;
    auto [after_w, ew] = std::from_chars(p, end, w);
    // from_chars fails when no digits follow the underscore, and the 'x' must follow the width
    // directly.
    if(ew != std::errc() || after_w == end || *after_w != 'x') return std::nullopt;
    auto [after_h, eh] = std::from_chars(after_w + 1, end, h);
    // The height must end the stem, so a name such as "..._72x16b" is rejected.
    if(eh != std::errc() || after_h != end) return std::nullopt;
    return std::pair{w, h};
}

}  // namespace asset_gen
