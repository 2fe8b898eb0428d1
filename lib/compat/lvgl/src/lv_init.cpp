#include "lv_internal.h"

lv::Globals& lv::g() {
    static Globals globals;
    return globals;
}

void lv_init(void) {
    auto& g = lv::g();
    if(g.initialized) return;
    lv_mutex_init(&g.lock);
    g.initialized = true;
}

void lv_deinit(void) {
    auto& g = lv::g();
    if(!g.initialized) return;
    while(!g.displays.empty())
        lv_display_delete(g.displays.back());
    lv_mutex_delete(&g.lock);
    // Fresh state, so that no memory stays with the library.
    g = lv::Globals{};
}
