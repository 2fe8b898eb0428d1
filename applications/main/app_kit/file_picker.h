#pragma once

// Files of one kind on the card, and a list of them on the back display to
// pick one from: Up and Down move, Ok picks, and so does Start unless the
// application takes it. Back is left to the screen. Used by the players.

#include <functional>
#include <string>
#include <vector>

#include "services/gui/modules/submenu.h"
#include "text_screen.h"

namespace app_kit {

// The folder assets are searched in.
inline constexpr const char* kAssetsFolder = "/ext/apps_assets";

// The files below `folder` (every level) whose names end in `extension`
// (".anim"), sorted; empty when the folder cannot be read.
std::vector<std::string> find_files(const char* folder, const char* extension);

class FilePicker {
public:
    // Lists `paths` (shown without `folder`) on the back display of `screen`;
    // `on_pick` gets the index picked and `on_start` (if any) a Short Start
    // while the list shows, in the application's thread.
    FilePicker(TextScreen& screen,
               const char* folder,
               std::vector<std::string> paths,
               std::function<void(size_t index)> on_pick,
               std::function<void()> on_start = nullptr);
    ~FilePicker();
    FilePicker(const FilePicker&) = delete;
    FilePicker& operator=(const FilePicker&) = delete;

    size_t size() const { return paths_.size(); }
    const std::string& path(size_t index) const { return paths_.at(index); }
    // The name as listed.
    const char* name(size_t index) const;
    // A hidden list takes no keys.
    void set_visible(bool visible);

private:
    // The GUI's thread, under its lock.
    static void on_item(uint32_t index, void* context);
    static bool on_container_input(Widget* widget, const InputEvent* event);

    TextScreen& screen_;
    std::vector<std::string> paths_;
    size_t prefix_length_;
    bool takes_start_;
    Widget* container_ = nullptr;  // the list's, seeing keys before it
    Submenu* submenu_ = nullptr;
};

}  // namespace app_kit
