// Themes as LVGL 9.2 applies them: a theme's styles for a class stay with
// that class; only classes marked theme-inheritable also take their base
// classes' styles.

#include "lvgl_env.h"

namespace lvtest {
namespace {

// A plain object's theme: grey text, white when focused.
struct GreyTheme {
    // Two styles are set up: grey for the default state and white for FOCUSED. The callback adds
    // them only to objects whose class is exactly lv_obj_class, since lv_obj_check_type does not
    // accept derived classes.
    GreyTheme() {
        lv_style_init(&grey);
        lv_style_set_text_color(&grey, lv_color_hex(0x808080));
        lv_style_init(&white);
        lv_style_set_text_color(&white, lv_color_white());
        // The captureless callback gets this instance back through the theme's user_data.
        theme.user_data = this;
        theme.apply_cb = [](lv_theme_t* th, lv_obj_t* obj) {
            auto* self = static_cast<GreyTheme*>(th->user_data);
            if(!lv_obj_check_type(obj, &lv_obj_class)) return;
            lv_obj_add_style(obj, &self->grey, 0);
            lv_obj_add_style(obj, &self->white, LV_STATE_FOCUSED);
        };
    }
    // Each test deletes its objects before this runs, so no object still holds a style when it is
    // reset.
    ~GreyTheme() {
        lv_style_reset(&grey);
        lv_style_reset(&white);
    }
    lv_style_t grey;
    lv_style_t white;
    // Zero-initialised, so it has no parent theme.
    lv_theme_t theme{};
};

// A widget that takes the plain object's theme styles too.
const lv_obj_class_t inheriting_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "inheriting",
    .width_def = 0,
    .height_def = 0,
    .editable = LV_OBJ_CLASS_EDITABLE_INHERIT,
    .group_def = LV_OBJ_CLASS_GROUP_DEF_INHERIT,
    .instance_size = sizeof(lv_obj_t),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_TRUE,
};

class Themes : public LvglTest {};

TEST_F(Themes, TextUnderAFocusedParentFollowsTheParentUnlessItsClassInheritsTheTheme) {
    Display display(40, 20, LV_COLOR_FORMAT_RGB888);
    GreyTheme grey;
    lv_display_set_theme(display.disp, &grey.theme);
    lv_obj_t* parent = lv_obj_create(lv_screen_active());
    lv_obj_t* label = lv_label_create(parent);
    lv_obj_t* inheriting = lv_obj_class_create_obj(&inheriting_class, parent);
    lv_obj_class_init_obj(inheriting);
    lv_obj_add_state(parent, LV_STATE_FOCUSED);
    struct Case {
        const char* what;
        lv_obj_t* obj;
        uint32_t text;
    };
    // The label gets no theme styles and inherits white from its focused parent. The inheriting
    // widget gets the grey default-state style through theme_inheritable, and its own unfocused
    // style beats inheritance.
    const Case cases[] = {
        {"the parent itself", parent, 0xFFFFFF},
        {"a label: no theme styles, inherits", label, 0xFFFFFF},
        {"an inheriting widget: the grey of its own default state", inheriting, 0x808080},
    };
    for(const Case& c : cases) {
        EXPECT_EQ(lv_color_to_int(lv_obj_get_style_text_color(c.obj, LV_PART_MAIN)), c.text)
            << c.what;
    }
    lv_obj_delete(parent);
}

TEST_F(Themes, ApplyingAgainReplacesEveryStyleWithTheThemes) {
    Display display(40, 20, LV_COLOR_FORMAT_RGB888);
    GreyTheme grey;
    lv_display_set_theme(display.disp, &grey.theme);
    lv_obj_t* obj = lv_obj_create(lv_screen_active());
    lv_obj_set_style_text_color(obj, lv_color_black(), 0);
    // Re-applying drops the local black along with the other styles before adding the theme's, so
    // grey wins.
    lv_theme_apply(obj);
    EXPECT_EQ(lv_color_to_int(lv_obj_get_style_text_color(obj, LV_PART_MAIN)), 0x808080u);
    lv_obj_delete(obj);
}

}  // namespace
}  // namespace lvtest
