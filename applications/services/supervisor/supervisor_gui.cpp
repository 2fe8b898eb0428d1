// The warning screens: one label filling the system layer of each display,
// dark and nearly opaque, made on first use and removed when no warning
// holds.

#include <bit>

#include "supervisor_i.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"

namespace {

constexpr float kBackgroundOpacity = 0.9f;
constexpr int32_t kBackLineSpacing = 4;

Label* make_label(Gui* gui, GuiDisplayId display) {
    Widget* root = gui_layer_get_root_widget(gui_get_layer(gui, GuiLayerIdSystem), display);
    Label* label = label_alloc(root);
    Widget* base = label_get_base(label);
    widget_set_width(base, LV_PCT(100));
    widget_set_height(base, LV_PCT(100));
    widget_set_background_color(base, Color{0, 0, 0}, kBackgroundOpacity);
    label_set_text_align(label, TextAlignCenter);
    if(display == GuiDisplayIdBack) {
        label_set_line_spacing(label, kBackLineSpacing);
    } else {
        // Two lines fill the matrix's 16 rows; a line wider than 72 columns
        // scrolls instead of wrapping.
        lv_label_set_long_mode(label->label, LV_LABEL_LONG_SCROLL_CIRCULAR);
    }
    // The text sits in the middle: the inner label keeps the text's height.
    lv_obj_update_layout(&base->obj);
    lv_obj_set_height(label->label, LV_SIZE_CONTENT);
    lv_obj_align(label->label, LV_ALIGN_CENTER, 0, 0);
    return label;
}

void remove_labels(SupervisorGui* gui) {
    if(gui->front_label) label_free(gui->front_label);
    if(gui->back_label) label_free(gui->back_label);
    gui->front_label = nullptr;
    gui->back_label = nullptr;
}

}  // namespace

SupervisorWarningType supervisor_gui_shown_warning(const SupervisorGui* gui) {
    if(gui->current_warnings == 0) return SupervisorWarningTypeMax;
    return static_cast<SupervisorWarningType>(std::countr_zero(gui->current_warnings));
}

void supervisor_gui_set_text(SupervisorGui* gui, const char* front_text, const char* back_text) {
    if(!gui->front_label) gui->front_label = make_label(gui->gui, GuiDisplayIdFront);
    if(!gui->back_label) gui->back_label = make_label(gui->gui, GuiDisplayIdBack);
    label_set_text(gui->front_label, front_text);
    label_set_text(gui->back_label, back_text);
}

void supervisor_gui_set_warning(SupervisorGui* gui, SupervisorWarningType type, bool active) {
    tovi_check(type < SupervisorWarningTypeMax);
    if(active)
        gui->current_warnings |= 1u << type;
    else
        gui->current_warnings &= ~(1u << type);

    const SupervisorWarningType shown = supervisor_gui_shown_warning(gui);
    if(shown == SupervisorWarningTypeMax) {
        remove_labels(gui);
        gui->input_locked = false;
        gui->ok_callback = nullptr;
        return;
    }
    const SupervisorWarning& warning = supervisor_warnings[shown];
    gui->input_locked = warning.input_locked;
    gui->ok_callback = warning.ok_callback;
    supervisor_gui_set_text(gui, warning.front_text, warning.back_text);
}

bool supervisor_gui_input(const InputEvent* event, void* context) {
    auto* supervisor = static_cast<Supervisor*>(context);
    SupervisorGui* gui = &supervisor->gui;
    if(gui->ok_callback && event->type == InputTypePress && event->key == InputKeyOk) {
        SupervisorEvent ok = {SupervisorEventTypeOKPressed, nullptr};
        // The GUI thread never waits on the supervisor, which may be waiting
        // for the GUI lock: a press that finds the queue full is dropped.
        if(tovi_message_queue_put(supervisor->message_queue, &ok, 0) != ToviStatusOk)
            TOVI_LOG_W(SUPERVISOR_TAG, "Event queue full: Ok dropped");
        return true;
    }
    return gui->input_locked;
}
