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
    g.anims.clear();
    for(lv_timer_t* t : g.timers)
        delete t;
    g.timers.clear();
    g.anim_timer = nullptr;
    g.fs_drivers.clear();
    lv_mutex_delete(&g.lock);
    g.initialized = false;
    g.tick_cb = nullptr;
    g.delay_cb = nullptr;
    g.log_cb = nullptr;
    g.sys_time = 0;
}
