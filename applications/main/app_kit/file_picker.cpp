/*
 * Finds the files of one extension below a folder and lists them in a submenu on the back display.
 * Picks and Start presses arrive in the GUI's thread and are posted as uint32_t values to the
 * TextScreen's queue. In the application's thread, an index below the list's size goes to on_pick
 * and kStartPressed goes to on_start.
 */
#include "file_picker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "toolbox/dir_walk.h"
#include "tovi/core/record.h"
#include "tovi/core/string.h"

namespace app_kit {

namespace {

// Posted instead of an index: Start was pressed.
constexpr uint32_t kStartPressed = UINT32_MAX;

// Case-insensitive, so "A.ANIM" matches ".anim"; a suffix longer than the text is rejected before
// any pointer arithmetic.
bool ends_with(const char* text, const char* suffix) {
    const size_t text_length = strlen(text);
    const size_t suffix_length = strlen(suffix);
    return text_length >= suffix_length &&
           strcasecmp(text + text_length - suffix_length, suffix) == 0;
}

}  // namespace

std::vector<std::string> find_files(const char* folder, const char* extension) {
    std::vector<std::string> paths;
    auto* storage = static_cast<Storage*>(tovi_record_open(RECORD_STORAGE));
    DirWalk* walk = dir_walk_alloc(storage);
    ToviString* path = tovi_string_alloc();
    if(dir_walk_open(walk, folder)) {
        FileInfo info{};
        while(dir_walk_read(walk, path, &info) == DirWalkOK) {
            const char* text = tovi_string_get_cstr(path);
            if(!file_info_is_dir(&info) && ends_with(text, extension)) paths.emplace_back(text);
        }
    }
    // The walk, string and record are released whether or not the folder opened.
    dir_walk_close(walk);
    tovi_string_free(path);
    dir_walk_free(walk);
    tovi_record_close(RECORD_STORAGE);
    // Sorted by full path, so the list follows the byte order of the paths.
    std::sort(paths.begin(), paths.end());
    return paths;
}

FilePicker::FilePicker(TextScreen& screen,
                       const char* folder,
                       std::vector<std::string> paths,
                       std::function<void(size_t index)> on_pick,
                       std::function<void()> on_start)
    : screen_(screen),
      paths_(std::move(paths)),
      prefix_length_(strlen(folder) + 1),
      takes_start_(on_start != nullptr) {
    screen_.on_post(
        [this, on_pick = std::move(on_pick), on_start = std::move(on_start)](uint32_t value) {
            if(value == kStartPressed && on_start) on_start();
            if(value < paths_.size()) on_pick(value);
        });
    screen_.locked([&] {
        container_ = widget_alloc(screen_.root(GuiDisplayIdBack));
        // The static input callback receives only the widget, so it finds the picker through this
        // user data.
        lv_obj_set_user_data(&container_->obj, this);
        widget_set_input_feed_callback(container_, on_container_input);
        submenu_ = submenu_alloc(container_);
        for(size_t i = 0; i < paths_.size(); i++) {
            submenu_add_item(submenu_, name(i), static_cast<uint32_t>(i), on_item, this);
        }
    });
}

FilePicker::~FilePicker() {
    screen_.locked([&] { widget_free(container_); });
    // Cleared after the widget is gone, so a value still queued finds no handler and is dropped.
    screen_.on_post(nullptr);
}

const char* FilePicker::name(size_t index) const {
    const std::string& full = paths_.at(index);
    return full.size() > prefix_length_ ? full.c_str() + prefix_length_ : full.c_str();
}

void FilePicker::set_visible(bool visible) {
    screen_.locked([&] { widget_set_visible(container_, visible); });
}

void FilePicker::on_item(uint32_t index, void* context) {
    // Posting instead of calling on_pick here moves the work to the application's thread, outside
    // the GUI lock that set_text takes.
    static_cast<FilePicker*>(context)->screen_.post(index);
}

bool FilePicker::on_container_input(Widget* widget, const InputEvent* event) {
    auto* self = static_cast<FilePicker*>(lv_obj_get_user_data(&widget->obj));
    if(!self->takes_start_ || event->key != InputKeyStart || event->type != InputTypeShort)
        return false;
    self->screen_.post(kStartPressed);
    return true;
}

}  // namespace app_kit
