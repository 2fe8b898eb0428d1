// `screenshot <display> <path.png> [scale]`: what a display shows now,
// written as a PNG file by the simulator, scaled up with a one-pixel black
// gap around each pixel so that a person can count them. Relative paths are
// the simulator's working folder's.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "back_panel.h"
#include "control.h"
#include "controls.h"
#include "front_panel.h"
#include "screen_image.h"

namespace sim {
namespace {

// A display selectable by its first argument. `take` fills the error text when it returns nothing.
struct Screen {
    const char* name;
    // The picture, or nothing with the reason in `error`.
    std::function<std::optional<ScreenImage>(std::string& error)> take;
};

// The back panel's picture has one channel per pixel and is copied into a one-channel image.
std::optional<ScreenImage> back_picture(std::string& error) {
    std::shared_ptr<Ssd1320Model> panel = back_panel_model();
    if(!panel) {
        error = "no back panel on the board";
        return std::nullopt;
    }
    Ssd1320Model::Picture picture = panel->picture();
    return ScreenImage{
        Ssd1320Model::kWidth, Ssd1320Model::kHeight, 1, {picture.begin(), picture.end()}};
}

// The LED matrix's picture is already three channels per pixel.
std::optional<ScreenImage> front_picture(std::string& error) {
    std::shared_ptr<LedChainModel> chain = front_panel_model();
    if(!chain) {
        error = "no front matrix on the board";
        return std::nullopt;
    }
    return ScreenImage{LedChainModel::kWidth, LedChainModel::kHeight, 3, chain->picture()};
}

// The front picture above the back one, the narrower centred, as colour.
std::optional<ScreenImage> both_pictures(std::string& error) {
    // The front is taken first: if it fails, its reason stands and the back is not read.
    std::optional<ScreenImage> front = front_picture(error);
    if(!front) return std::nullopt;
    std::optional<ScreenImage> back = back_picture(error);
    if(!back) return std::nullopt;
    ScreenImage both;
    // The canvas is as wide as the wider picture and as tall as both stacked.
    both.width = std::max(front->width, back->width);
    both.height = front->height + back->height;
    both.channels = 3;
    // Zero-filled, so the strips beside the narrower picture stay black.
    both.pixels.assign(static_cast<size_t>(both.width) * both.height * 3, 0);
    auto place = [&both](const ScreenImage& image, int top) {
        // Centring: a 40-pixel-wide picture in a 100-pixel-wide canvas starts at column 30.
        const int left = (both.width - image.width) / 2;
        for(int y = 0; y < image.height; y++) {
            for(int x = 0; x < image.width; x++) {
                for(int c = 0; c < 3; c++) {
                    // A one-channel source supplies the same sample for red, green and blue, so
                    // the back panel appears in grey.
                    const size_t from =
                        (static_cast<size_t>(y) * image.width + x) * image.channels +
                        (image.channels == 3 ? c : 0);
                    both.pixels[((static_cast<size_t>(top + y) * both.width) + left + x) * 3 + c] =
                        image.pixels[from];
                }
            }
        }
    };
    place(*front, 0);
    // The back picture starts on the first row below the front picture.
    place(*back, front->height);
    return both;
}

// This order is the order of the names shown in the usage and error messages.
const Screen kScreens[] = {
    {"back", back_picture},
    {"front", front_picture},
    {"both", both_pictures},
};

std::optional<int> parse_scale(const std::string& text) {
    // At most two digits, and digits only, so signs, spaces and "007" are refused before atoi
    // runs.
    if(text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int scale = std::atoi(text.c_str());
    // Range 1 to kScreenScaleMax.
    if(scale < 1 || scale > kScreenScaleMax) return std::nullopt;
    return scale;
}

std::string screen_names() {
    std::string names;
    for(const Screen& screen : kScreens)
        names += names.empty() ? screen.name : std::string(", ") + screen.name;
    return names;
}

bool screenshot_control(const ControlArgs& args, std::string& out) {
    if(args.size() < 3 || args.size() > 4) {
        out = "usage: screenshot <" + screen_names() + "> <path.png> [scale 1-16]";
        return false;
    }
    const Screen* screen = nullptr;
    for(const Screen& candidate : kScreens) {
        if(args[1] == candidate.name) screen = &candidate;
    }
    if(!screen) {
        out = "unknown display '" + args[1] + "' (displays: " + screen_names() + ")";
        return false;
    }
    // The scale defaults to 1 when it is omitted.
    std::optional<int> scale = args.size() == 4 ? parse_scale(args[3]) : 1;
    if(!scale) {
        out = "the scale is a whole number from 1 to 16";
        return false;
    }
    // The picture function writes its reason straight into out.
    std::optional<ScreenImage> image = screen->take(out);
    if(!image) return false;
    ScreenImage shown = screen_image_scaled(*image, *scale);
    // On failure the PNG writer has already filled out with its reason.
    if(!screen_image_write_png(shown, args[2], out)) return false;
    // On success the answer is the scaled size and the path, replacing anything in out.
    out = std::to_string(shown.width) + "x" + std::to_string(shown.height) + " " + args[2] + "\n";
    return true;
}

}  // namespace

void register_display_controls() {
    control_register({"screenshot", "<display> <path.png> [scale]",
                      "writes what a display shows as a PNG, each pixel scale x scale with gaps",
                      screenshot_control});
}

}  // namespace sim
