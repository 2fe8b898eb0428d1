/*
 * Keeps every timer in the global list as an owned object and runs them from lv_timer_handler
 * under the global lock. While the handler walks the list, deleting a timer only marks it, and
 * marked timers are erased after the walk, so indices and pointers stay valid during callbacks.
 * After the walk, the handler works out how long it is until the nearest unpaused timer is due.
 */
#include <algorithm>

#include "lv_internal.h"

namespace {

// Erasing destroys the marked timers, so any pointer to one of them is invalid from here on.
void sweep_deleted() {
    auto& timers = lv::g().timers;
    timers.erase(
        std::remove_if(timers.begin(), timers.end(), [](const auto& t) { return t->deleted; }),
        timers.end());
}

}  // namespace

uint32_t lv_timer_handler(void) {
    lv_lock();
    auto& g = lv::g();
    auto& timers = g.timers;
    g.timer_handler_running = true;
    // Timers created by callbacks join this round; deleted ones are swept at
    // the end so the walk stays valid.
    for(size_t i = 0; i < timers.size(); i++) {
        lv_timer_t* t = timers[i].get();
        if(t->deleted || t->paused) continue;
        // The time is read again for each timer. The unsigned subtraction stays correct across
        // tick wraparound: last_run 0xFFFFFFF0 and now 0x10 give 0x20 elapsed.
        uint32_t now = lv_tick_get();
        if(now - t->last_run < t->period) continue;
        t->last_run = now;
        // A count of -1 is never decremented. A positive count that reaches 0 after this run ends
        // the timer, as does a count already set to 0, which still runs once.
        if(t->repeat_count > 0) t->repeat_count--;
        if(t->timer_cb) t->timer_cb(t);
        // A callback that deleted its own timer leaves it for the sweep; otherwise a finished
        // timer is marked deleted when auto_delete is set, and paused when it is not.
        if(!t->deleted && t->repeat_count == 0) {
            if(t->auto_delete)
                t->deleted = true;
            else
                t->paused = true;
        }
    }
    g.timer_handler_running = false;
    sweep_deleted();
    uint32_t next = LV_NO_TIMER_READY;
    uint32_t now = lv_tick_get();
    for(const auto& t : timers) {
        if(t->paused) continue;
        uint32_t elapsed = now - t->last_run;
        // 0 when a timer is already due; LV_NO_TIMER_READY when no unpaused timer is left.
        next = std::min(next, elapsed >= t->period ? 0 : t->period - elapsed);
    }
    lv_unlock();
    return next;
}

// Appends the new timer to the global list, which owns it; the returned pointer stays valid until
// the timer is swept.
lv_timer_t* lv_timer_create(lv_timer_cb_t timer_xcb, uint32_t period, void* user_data) {
    auto& timers = lv::g().timers;
    timers.push_back(std::make_unique<lv_timer_t>(
        lv_timer_t{period, lv_tick_get(), timer_xcb, user_data, -1, false, true, false}));
    return timers.back().get();
}

lv_timer_t* lv_timer_create_basic(void) {
    return lv_timer_create(nullptr, 500, nullptr);
}

// The callback is cleared so that a marked timer cannot run again. The timer is swept at once when
// the handler is not running, otherwise at the end of the current round.
void lv_timer_delete(lv_timer_t* timer) {
    if(timer == nullptr) return;
    timer->deleted = true;
    timer->timer_cb = nullptr;
    if(!lv::g().timer_handler_running) sweep_deleted();
}

void lv_timer_pause(lv_timer_t* timer) {
    timer->paused = true;
}

void lv_timer_resume(lv_timer_t* timer) {
    timer->paused = false;
}

bool lv_timer_get_paused(lv_timer_t* timer) {
    return timer->paused;
}

void lv_timer_set_cb(lv_timer_t* timer, lv_timer_cb_t timer_cb) {
    timer->timer_cb = timer_cb;
}

void lv_timer_set_period(lv_timer_t* timer, uint32_t period) {
    timer->period = period;
}

void lv_timer_ready(lv_timer_t* timer) {
    // Moves last_run back by period + 1 so the handler finds it due. Example: period 100, now 1000
    // gives last_run 899 and 101 elapsed, which is not less than 100.
    timer->last_run = lv_tick_get() - timer->period - 1;
}

void lv_timer_set_repeat_count(lv_timer_t* timer, int32_t repeat_count) {
    timer->repeat_count = repeat_count;
}

void lv_timer_set_auto_delete(lv_timer_t* timer, bool auto_delete) {
    timer->auto_delete = auto_delete;
}

void lv_timer_set_user_data(lv_timer_t* timer, void* user_data) {
    timer->user_data = user_data;
}

void* lv_timer_get_user_data(lv_timer_t* timer) {
    return timer->user_data;
}

void lv_timer_reset(lv_timer_t* timer) {
    timer->last_run = lv_tick_get();
}

