// The theme screen, a placeholder for now.

#include "main/orvo/scenes/orvo_scene_common.h"
#include "services/gui/modules/label.h"

namespace {

// Both displays show only a centred label while this scene is up.
struct OrvoSceneSetupTheme {
    Label* front_label;
    Label* back_label;
};

// Builds the same centred text for either display's window; callers hold the GUI lock.
Label* centred_label(Widget* parent) {
    Label* label = label_alloc(parent);
    label_set_text(label, "Not Implemented");
    // Centres the text inside the label, while the next line centres the label in its parent.
    label_set_text_align(label, TextAlignCenter);
    widget_set_align(label_get_base(label), AlignCenter);
    return label;
}

}  // namespace

void orvo_scene_setup_theme_on_enter(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneSetupTheme>(app);
    gui_lock(app->gui);
    state->front_label = centred_label(app->front_window);
    state->back_label = centred_label(app->back_window);
    gui_unlock(app->gui);
}

bool orvo_scene_setup_theme_on_event(const SceneManagerEvent* event, void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    if(event->type == SceneManagerEventTypeBack) {
        // Drops the THEME location pushed by the Setup scene, then leaves Back to the manager,
        // which returns to Setup.
        orvo_pop_location(app);
        return false;
    }
    // Every other event is consumed with no effect.
    return true;
}

void orvo_scene_setup_theme_on_exit(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneSetupTheme>(app);
    gui_lock(app->gui);
    label_free(state->front_label);
    label_free(state->back_label);
    gui_unlock(app->gui);
    *state = {};
}

const Scene orvo_scene_setup_theme = {orvo_scene_setup_theme_on_enter,
                                      orvo_scene_setup_theme_on_exit,
                                      orvo_scene_setup_theme_on_event, sizeof(OrvoSceneSetupTheme)};
