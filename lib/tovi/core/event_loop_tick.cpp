/*
 * Keeps the loop's fixed-rate tick: tovi_event_loop_tick_set stores the interval and callback and
 * restarts the period, tick_wait_time tells the loop how long it may sleep, and tick_fire_if_due
 * runs the callback once an interval has passed since prev_time.
 */
#include "tovi/core/event_loop_tick.h"

#include "event_loop_i.h"
#include "kernel_port.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"

namespace tovi::event_loop {

void tick_restart(ToviEventLoop* loop) {
    loop->tick.prev_time = tovi_get_tick();
}

uint32_t tick_wait_time(const ToviEventLoop* loop, uint32_t now) {
    if(!loop->tick.callback) return PORT_WAIT_FOREVER;
    uint32_t elapsed = now - loop->tick.prev_time;
    // Unsigned subtraction keeps this right across the tick wrap; zero means the tick is already
    // due, e.g. interval 100 with 130 elapsed gives 0.
    return elapsed < loop->tick.interval ? loop->tick.interval - elapsed : 0;
}

void tick_fire_if_due(ToviEventLoop* loop) {
    ToviEventLoopTick& tick = loop->tick;
    if(!tick.callback || tovi_get_tick() - tick.prev_time < tick.interval) return;
    // One interval at a time: a late loop catches up one tick per pass.
    tick.prev_time += tick.interval;
    tick.callback(tick.callback_context);
}

}  // namespace tovi::event_loop

extern "C" void tovi_event_loop_tick_set(ToviEventLoop* loop,
                                         uint32_t interval,
                                         ToviEventLoopTickCallback callback,
                                         void* context) {
    tovi::event_loop::check_owner(loop);
    tovi_check(!callback || interval > 0);
    loop->tick.interval = interval;
    loop->tick.callback = callback;
    loop->tick.callback_context = context;
    // prev_time becomes now, so the first callback comes one full interval after this call.
    tovi::event_loop::tick_restart(loop);
}
