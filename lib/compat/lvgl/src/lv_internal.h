#pragma once

// The library's own records and helpers (C++ only, not part of the API).

#include <list>
#include <memory>
#include <vector>

#include "../lvgl_private.h"

struct lv_event_dsc_t {
    lv_event_cb_t cb;
    lv_event_code_t filter;
    void* user_data;
};

struct lv_event_t {
    void* current_target;
    void* original_target;
    lv_event_code_t code;
    void* user_data;
    void* param;
    lv_event_t* prev;  // the event being sent when this one started
    bool deleted;      // the current target was deleted meanwhile
    bool stop_processing;
    bool stop_bubbling;
};

namespace lv {

struct StyleEntry {
    const lv_style_t* style;
    lv_style_selector_t selector;
    bool is_local;
};

// A local style, owned by its object.
struct LocalStyle {
    LocalStyle() { lv_style_init(&style); }
    ~LocalStyle() { lv_style_reset(&style); }
    LocalStyle(const LocalStyle&) = delete;
    LocalStyle& operator=(const LocalStyle&) = delete;
    lv_style_t style;
};

using EventList = std::vector<std::unique_ptr<lv_event_dsc_t>>;

}  // namespace lv

struct lv_obj_spec_attr_t {
    std::vector<lv_obj_t*> children;
    std::vector<lv::StyleEntry> styles;  // first entry wins; local styles first
    std::vector<std::unique_ptr<lv::LocalStyle>> local_styles;
    lv::EventList events;
    lv_point_t scroll{0, 0};  // how far the content is scrolled right and down
    lv_group_t* group = nullptr;
    lv_display_t* disp = nullptr;  // for screens and layers
    uint8_t scrollbar_mode = 3;    // LV_SCROLLBAR_MODE_AUTO
    uint8_t scroll_snap_x = 0;
    uint8_t scroll_snap_y = 0;
    uint8_t scroll_dir = 0x0F;  // LV_DIR_ALL
    bool layout_dirty = false;  // on roots: the tree needs a layout pass
};

struct lv_timer_t {
    uint32_t period;
    uint32_t last_run;
    lv_timer_cb_t timer_cb;
    void* user_data;
    int32_t repeat_count;
    bool paused;
    bool auto_delete;
    bool deleted;
};

struct lv_group_t {
    std::vector<lv_obj_t*> objs;
    lv_obj_t* focused = nullptr;
    bool wrap = true;
    bool editing = false;
};

struct lv_display_t {
    int32_t hor_res = 0;
    int32_t ver_res = 0;
    lv_color_format_t color_format = LV_COLOR_FORMAT_RGB888;
    lv_display_flush_cb_t flush_cb = nullptr;
    lv_display_render_mode_t render_mode = LV_DISPLAY_RENDER_MODE_DIRECT;
    lv_draw_buf_t buf{};
    void* buf_data = nullptr;  // as given: bound to `buf` when it fits the format
    uint32_t buf_size = 0;
    bool has_buf = false;
    std::vector<lv_obj_t*> screens;
    lv_obj_t* act_scr = nullptr;
    lv_obj_t* top_layer = nullptr;
    lv_obj_t* sys_layer = nullptr;
    lv_obj_t* bottom_layer = nullptr;
    lv_theme_t* theme = nullptr;
    lv::EventList events;
    void* user_data = nullptr;
    void* driver_data = nullptr;
    lv_timer_t* refr_timer = nullptr;
    std::vector<lv_area_t> inv_areas;
    bool inv_full = false;
    bool rendering = false;
    volatile bool flushing = false;
    bool flushing_last = false;
};

namespace lv {

struct AnimEntry {
    lv_anim_t a;
    bool deleted = false;
};

struct Globals {
    bool initialized = false;
    lv_mutex_t lock{};
    lv_log_print_g_cb_t log_cb = nullptr;
    lv_tick_get_cb_t tick_cb = nullptr;
    lv_delay_cb_t delay_cb = nullptr;
    uint32_t sys_time = 0;
    std::vector<lv_display_t*> displays;
    lv_display_t* default_disp = nullptr;
    lv_display_t* disp_refreshing = nullptr;
    std::vector<std::unique_ptr<lv_timer_t>> timers;
    bool timer_handler_running = false;
    std::list<AnimEntry> anims;
    lv_timer_t* anim_timer = nullptr;
    bool anims_running = false;  // the animation timer's walk is under way
    std::vector<lv_fs_drv_t*> fs_drivers;
    lv_event_t* event_head = nullptr;  // innermost event being sent
    // Off while a new object gets its theme and constructors: it is refreshed
    // once when both are done.
    bool style_refresh = true;
};

Globals& g();

// Objects
inline std::vector<lv_obj_t*>& children(const lv_obj_t* obj) {
    return obj->spec_attr->children;
}
lv_obj_t* root_of(const lv_obj_t* obj);
bool is_effectively_hidden(const lv_obj_t* obj);
void send_event_list(lv::EventList& list, lv_event_t* e);
// Calls the destructor chain and frees the object (children already gone).
void anims_delete_of(const void* var);
// Runs the animations now, as their timer does.
void anims_run();
// The time in ms of a duration that may be a speed (lv_anim_speed_clamped),
// for the way from `start` to `end`.
uint32_t anim_resolve_time(uint32_t duration, int32_t start, int32_t end);

// Styles
int32_t style_num(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop);
lv_color_t style_color(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop);
const void* style_ptr(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop);
// True if some style of the object applies in one of the states but not the other.
bool state_changes_styles(const lv_obj_t* obj, lv_state_t from, lv_state_t to);

// Layout
void mark_layout_dirty(lv_obj_t* obj);
void layout_pass(lv_obj_t* root);
void move_subtree(lv_obj_t* obj, int32_t dx, int32_t dy);
int32_t space_left(const lv_obj_t* o);
int32_t space_right(const lv_obj_t* o);
int32_t space_top(const lv_obj_t* o);
int32_t space_bottom(const lv_obj_t* o);
void apply_flex(lv_obj_t* cont, bool* changed);
// Resizes the object to its style's size; true if the size changed.
bool refresh_size(lv_obj_t* obj);

// Scrolling
// Moves the content; the result of the SCROLL event (invalid: deleted).
lv_result_t scroll_by_raw(lv_obj_t* obj, int32_t dx, int32_t dy);

// Rendering
// Renders and drops the draw tasks queued on a layer; true if there were any.
bool layer_render(lv_layer_t* layer);
// How far an object may draw beyond its coordinates (a label's letters may
// reach below its last line); drawing and invalidation include it.
int32_t ext_draw_size(const lv_obj_t* obj);
void render_display(lv_display_t* disp);
// Lets the display's refresh timer run again (it pauses while nothing changes).
void wake_display(lv_display_t* disp);
void obj_invalidate_area(const lv_obj_t* obj, const lv_area_t* area);

// Themes
void theme_apply(lv_obj_t* obj);

// Images (decoders)
struct DecodedImage;
}  // namespace lv
