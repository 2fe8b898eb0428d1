/*
 * Applies a display's theme to an object and reads theme fields through the object's display. A
 * theme's parent chain is applied from the root down, so a child theme's callback runs after its
 * parent's. For classes marked theme-inheritable, obj->class_p is swapped to each base class in
 * turn, deepest first, so the callbacks see the object as each base before its own class, and
 * class_p is then restored. The display is the one held by the object's root, or the default
 * display when obj is null.
 */
#include "lv_internal.h"

namespace {

void apply_theme(lv_theme_t* th, lv_obj_t* obj) {
    if(th->parent) apply_theme(th->parent, obj);
    if(th->apply_cb) th->apply_cb(th, obj);
}

// A theme-inheritable class first gets the styles of its base classes, as if
// it were one of them; any other class gets only what the callbacks give its
// own class (they check lv_obj_check_type or lv_obj_has_class).
void apply_theme_recursive(lv_theme_t* th, lv_obj_t* obj) {
    // Each level of the recursion restores the real class before applying, so the last callbacks
    // always run with the object's own class.
    const lv_obj_class_t* original = obj->class_p;
    if(original->base_class && original->theme_inheritable == LV_OBJ_CLASS_THEME_INHERITABLE_TRUE) {
        obj->class_p = original->base_class;
        apply_theme_recursive(th, obj);
    }
    obj->class_p = original;
    apply_theme(th, obj);
}

lv_display_t* display_of(const lv_obj_t* obj) {
    if(obj == nullptr) return lv_display_get_default();
    // The root object's spec_attr holds the display.
    return lv::root_of(obj)->spec_attr->disp;
}

}  // namespace

void lv::theme_apply(lv_obj_t* obj) {
    lv_display_t* disp = display_of(obj);
    if(disp && disp->theme) apply_theme_recursive(disp->theme, obj);
}

// Zeroed, so a new theme has no callback, parent or fonts until they are set.
lv_theme_t* lv_theme_create(void) {
    return static_cast<lv_theme_t*>(lv_malloc_zeroed(sizeof(lv_theme_t)));
}

void lv_theme_delete(lv_theme_t* theme) {
    lv_free(theme);
}

lv_theme_t* lv_theme_get_from_obj(lv_obj_t* obj) {
    lv_display_t* disp = display_of(obj);
    return disp ? disp->theme : nullptr;
}

// Without a theme this does nothing and keeps the object's styles. Otherwise all styles are
// removed first, so the theme's styles are not added on top of the old ones.
void lv_theme_apply(lv_obj_t* obj) {
    if(lv_theme_get_from_obj(obj) == nullptr) return;
    lv_obj_remove_style_all(obj);
    lv::theme_apply(obj);
}

void lv_theme_set_parent(lv_theme_t* new_theme, lv_theme_t* parent) {
    new_theme->parent = parent;
}

void lv_theme_set_apply_cb(lv_theme_t* theme, lv_theme_apply_cb_t apply_cb) {
    theme->apply_cb = apply_cb;
}

// Each font getter returns null when the object's display has no theme.
const lv_font_t* lv_theme_get_font_small(lv_obj_t* obj) {
    lv_theme_t* th = lv_theme_get_from_obj(obj);
    return th ? th->font_small : nullptr;
}

const lv_font_t* lv_theme_get_font_normal(lv_obj_t* obj) {
    lv_theme_t* th = lv_theme_get_from_obj(obj);
    return th ? th->font_normal : nullptr;
}

const lv_font_t* lv_theme_get_font_large(lv_obj_t* obj) {
    lv_theme_t* th = lv_theme_get_from_obj(obj);
    return th ? th->font_large : nullptr;
}
