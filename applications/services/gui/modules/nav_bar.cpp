/*
 * Keeps the navigation bar: a flex row holding a header image, a header label and a breadcrumb
 * label, each hidden until given content. Locations live in a growable array of borrowed names.
 * Every push or pop rebuilds the whole breadcrumb text from that array, and the destructor frees
 * only the array, never the names. The header setters are independent of the stack and only set
 * content and visibility.
 */
#include "nav_bar.h"

#include <string>

#include "list_common.h"
#include "tovi/core/check.h"

namespace {

// Grey for the header and breadcrumb text; the last breadcrumb is raised to white through
// recolouring.
constexpr uint32_t kGrey = 0x777777;
// Slots allocated on the first push; after that the array doubles: 4, 8, 16 and so on.
constexpr size_t kFirstCapacity = 4;

NavBar* as_nav_bar(lv_obj_t* obj) {
    return reinterpret_cast<NavBar*>(obj);
}

void set_hidden(lv_obj_t* obj, bool hidden) {
    if(hidden)
        lv_obj_add_flag(obj, LV_OBJ_FLAG_HIDDEN);
    else
        lv_obj_remove_flag(obj, LV_OBJ_FLAG_HIDDEN);
}

// The label uses the small theme font taken from the parent and grey text, and stays hidden until
// a setter gives it text.
lv_obj_t* small_grey_label(lv_obj_t* parent) {
    lv_obj_t* label = lv_label_create(parent);
    lv_obj_set_style_text_font(label, lv_theme_get_font_small(parent), LV_PART_MAIN);
    lv_obj_set_style_text_color(label, lv_color_hex(kGrey), LV_PART_MAIN);
    lv_obj_add_flag(label, LV_OBJ_FLAG_HIDDEN);
    return label;
}

void nav_bar_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    NavBar* bar = as_nav_bar(obj);
    // The stack starts empty with no array, so the first push allocates it.
    bar->locations = {};
    lv_obj_set_layout(obj, LV_LAYOUT_FLEX);
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_align(obj, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    // Three pixels between the image, the header text and the trail.
    lv_obj_set_style_pad_column(obj, 3, LV_PART_MAIN);
    bar->header_image = lv_image_create(obj);
    lv_obj_add_flag(bar->header_image, LV_OBJ_FLAG_HIDDEN);
    bar->header_label = small_grey_label(obj);
    lv_obj_set_style_text_align(bar->header_label, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);
    bar->breadcrumbs_label = small_grey_label(obj);
    // Recolouring lets the # markers in the trail text switch the last name to white.
    lv_label_set_recolor(bar->breadcrumbs_label, true);
}

void nav_bar_destructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    NavBar* bar = as_nav_bar(obj);
    // Only the array is freed; the names stay with whoever passed them in.
    lv_free(bar->locations.items);
    bar->locations = {};
}

// The whole text is rebuilt each time. Example: with Settings then Sound pushed, the text is ">
// Settings  >  #FFFFFF Sound #", with Sound in white. An empty stack hides the label instead.
void refresh_breadcrumbs(NavBar* bar) {
    const LocationStack_t& stack = bar->locations;
    if(stack.count == 0) {
        set_hidden(bar->breadcrumbs_label, true);
        return;
    }
    std::string text;
    for(size_t i = 0; i + 1 < stack.count; i++) {
        text += ">  ";
        text += stack.items[i];
        text += "  ";
    }
    // The last location in white through the label's recolouring.
    text += ">  #FFFFFF ";
    text += stack.items[stack.count - 1];
    text += " #";
    lv_label_set_text(bar->breadcrumbs_label, text.c_str());
    set_hidden(bar->breadcrumbs_label, false);
}

}  // namespace

extern "C" {

const lv_obj_class_t nav_bar_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = nav_bar_constructor,
    .destructor_cb = nav_bar_destructor,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-nav-bar",
    .width_def = LV_PCT(100),
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(NavBar),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

NavBar* nav_bar_alloc(Widget* parent) {
    // Goes through widget_create_obj, so the constructor above has run before the pointer is
    // returned.
    lv_obj_t* obj = widget_create_obj(&nav_bar_lvgl_class, parent);
    return as_nav_bar(obj);
}

Widget* nav_bar_get_base(NavBar* nav_bar) {
    tovi_check(nav_bar);
    return &nav_bar->base;
}

void nav_bar_set_header_image(NavBar* nav_bar, const char* file_path) {
    tovi_check(nav_bar);
    // Clearing the source drops the old picture as well as hiding the image.
    if(file_path == nullptr) {
        lv_image_set_src(nav_bar->header_image, nullptr);
        set_hidden(nav_bar->header_image, true);
        return;
    }
    gui_list::image_set_path(nav_bar->header_image, file_path);
    set_hidden(nav_bar->header_image, false);
}

void nav_bar_set_header_text(NavBar* nav_bar, const char* text) {
    tovi_check(nav_bar);
    // Null stores an empty text and hides the label; any other text, even an empty one, shows it.
    lv_label_set_text(nav_bar->header_label, text ? text : "");
    set_hidden(nav_bar->header_label, text == nullptr);
}

void nav_bar_push_location(NavBar* nav_bar, const char* location_name) {
    tovi_check(nav_bar);
    tovi_check(location_name);
    LocationStack_t& stack = nav_bar->locations;
    // When the array is full, including the first push when both values are zero, it grows to
    // double its size, or to kFirstCapacity from nothing. tovi_check stops the system on a failed
    // realloc.
    if(stack.count == stack.capacity) {
        const size_t capacity = stack.capacity ? stack.capacity * 2 : kFirstCapacity;
        stack.items =
            static_cast<const char**>(lv_realloc(stack.items, capacity * sizeof(const char*)));
        tovi_check(stack.items);
        stack.capacity = capacity;
    }
    // The pointer is stored, not the text, so the name must live until it is popped.
    stack.items[stack.count++] = location_name;
    refresh_breadcrumbs(nav_bar);
}

void nav_bar_pop_location(NavBar* nav_bar) {
    tovi_check(nav_bar);
    tovi_check(nav_bar->locations.count > 0);
    // Only the count drops; the slot and the capacity stay for the next push.
    nav_bar->locations.count--;
    refresh_breadcrumbs(nav_bar);
}

}  // extern "C"
