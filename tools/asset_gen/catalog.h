#pragma once

// The list of every asset the firmware reads from the card and how each is
// made: a pixel map under assets/, a procedural animation or a sound.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "animations.h"
#include "sounds.h"

namespace asset_gen {

constexpr const char* kCardRoot = "/ext/apps_assets/";

enum class AssetKind { Image, Anim, Sound };
enum class Display { Front, Back, None };

struct CatalogEntry {
    std::string card_path;
    AssetKind kind;
    Display display;
    std::function<AnimSource()> anim;  // animations only
    SoundId sound{};                   // sounds only
};

const std::vector<CatalogEntry>& asset_catalog();

// "/ext/apps_assets/orvo/images/timer_8x8.bin" -> "orvo/images/timer_8x8".
std::string card_stem(const std::string& card_path);
// The size in the file name ("..._72x16.anim"), if it has one.
std::optional<std::pair<int, int>> size_from_name(const std::string& card_path);

}  // namespace asset_gen
