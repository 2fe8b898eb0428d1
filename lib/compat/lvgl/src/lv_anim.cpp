/*
 * Keeps the running animations in a global list and advances them from one lazily created timer.
 * lv_anim_start copies a descriptor into the list, turns speed-encoded durations into times and
 * can apply the start value at once. Each timer run adds the elapsed ticks to every live entry,
 * maps its time through the path callback and calls the exec callbacks when the value changes. At
 * the end of a run it repeats, plays back or finishes the entry. Deleting only marks an entry; the
 * timer run drops marked entries and pauses itself when none are left.
 */
#include "lv_anim.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "lv_internal.h"

namespace {

// Bit 31 of a duration marks it as a speed packed by lv_anim_speed_clamped, not a time in ms.
constexpr uint32_t kSpeedFlag = 0x80000000;

// Scales the elapsed time to 0..max_out. It gives 0 during the delay, and max_out once the run is
// over or when the duration is 0. For example, act_time 250 of duration 500 with max_out 1024
// gives 512.
int32_t map_time(const lv_anim_t* a, int32_t max_out) {
    if(a->duration <= 0 || a->act_time >= a->duration) return max_out;
    if(a->act_time <= 0) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(a->act_time) * max_out / a->duration);
}

// Interpolates with a step in 1/1024: start 0, end 100 and step 512 give (512 * 100 >> 10) + 0 =
// 50. The 64-bit product keeps wide value ranges from overflowing.
int32_t apply_step(const lv_anim_t* a, int32_t step) {
    int64_t v = static_cast<int64_t>(step) * (static_cast<int64_t>(a->end_value) - a->start_value);
    return static_cast<int32_t>((v >> LV_ANIM_RES_SHIFT) + a->start_value);
}

int32_t bezier_path(const lv_anim_t* a, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t t = map_time(a, LV_BEZIER_VAL_MAX);
    return apply_step(a, lv_cubic_bezier(t, x1, y1, x2, y2));
}

// As LVGL, the timer rests while no animation runs.
void update_timer_pause() {
    auto& g = lv::g();
    if(g.anim_timer == nullptr) return;
    if(lv_anim_count_running() == 0)
        lv_timer_pause(g.anim_timer);
    else
        lv_timer_resume(g.anim_timer);
}

// Offsets the values by the variable's current value, for animations that
// are relative to it.
void apply_value_offset(lv_anim_t* a) {
    if(a->get_value_cb == nullptr) return;
    int32_t ofs = a->get_value_cb(a);
    a->start_value += ofs;
    a->end_value += ofs;
}

void anim_timer_cb(lv_timer_t*) {
    auto& g = lv::g();
    // A refresh asked for by an animation's callback must not walk the list again.
    if(g.anims_running) return;
    g.anims_running = true;
    auto& anims = g.anims;
    uint32_t now = lv_tick_get();
    for(auto it = anims.begin(); it != anims.end(); ++it) {
        if(it->deleted) continue;
        lv_anim_t* a = &it->a;
        // Unsigned subtraction, so the elapsed time stays right when the tick counter wraps
        // around.
        uint32_t elapsed = now - a->last_timer_run;
        a->last_timer_run = now;
        a->act_time += static_cast<int32_t>(elapsed);
        if(a->act_time < 0) continue;
        if(!a->start_cb_called) {
            // Animations with early apply got their offset in lv_anim_start already; the others
            // take it when their delay ends.
            if(!a->early_apply) apply_value_offset(a);
            a->start_cb_called = 1;
            if(a->start_cb) a->start_cb(a);
            // Any callback may delete this animation, so the mark is checked again after each one.
            if(it->deleted) continue;
        }
        int32_t value = a->path_cb ? a->path_cb(a) : lv_anim_path_linear(a);
        // The exec callbacks run only on a change. lv_anim_start sets current_value to INT32_MIN,
        // so without early apply the first computed value is applied.
        if(value != a->current_value) {
            a->current_value = value;
            if(a->exec_cb) a->exec_cb(a->var, value);
            if(a->custom_exec_cb) a->custom_exec_cb(a, value);
            if(it->deleted) continue;
        }
        if(a->act_time < a->duration) continue;
        // The end of a run: count it, then play back, repeat or finish.
        if(!a->playback_now && a->repeat_cnt > 0 && a->repeat_cnt != LV_ANIM_REPEAT_INFINITE)
            a->repeat_cnt--;
        // Playback runs are not counted. With repeat_cnt 1 and playback_duration 300, the end of
        // the forward run drops the count to 0, but playback still follows. The end of that
        // backward run then finishes the animation.
        if(a->repeat_cnt == 0 && (a->playback_duration == 0 || a->playback_now)) {
            // Marked before the callbacks, so an lv_anim_delete or a restart from inside them
            // skips this entry and its deleted_cb is not called twice.
            it->deleted = true;
            if(a->completed_cb) a->completed_cb(a);
            if(a->deleted_cb) a->deleted_cb(a);
            continue;
        }
        // The next run starts after the repeat delay (playback_delay when going into playback).
        // Any time past the end of this run is dropped.
        a->act_time = -static_cast<int32_t>(a->repeat_delay);
        if(a->playback_duration != 0) {
            if(!a->playback_now) a->act_time = -static_cast<int32_t>(a->playback_delay);
            a->playback_now = !a->playback_now;
            std::swap(a->start_value, a->end_value);
            // Ends and durations swap, so the backward run takes playback_duration and the next
            // forward run gets the original duration back.
            int32_t d = a->duration;
            a->duration = static_cast<int32_t>(a->playback_duration);
            a->playback_duration = static_cast<uint32_t>(d);
        }
    }
    // Entries are only marked during the walk and dropped here, so callbacks that delete
    // animations never remove an entry from under the loop.
    anims.remove_if([](const lv::AnimEntry& e) { return e.deleted; });
    g.anims_running = false;
    update_timer_pause();
}

void ensure_timer() {
    auto& g = lv::g();
    if(g.anim_timer == nullptr)
        g.anim_timer = lv_timer_create(anim_timer_cb, LV_DEF_REFR_PERIOD, nullptr);
}

bool matches(const lv_anim_t& a, const void* var, lv_anim_exec_xcb_t exec_cb) {
    return a.var == var && (exec_cb == nullptr || a.exec_cb == exec_cb);
}

}  // namespace

void lv_anim_init(lv_anim_t* a) {
    *a = {};
    a->duration = 500;
    a->start_value = 0;
    a->end_value = 100;
    a->repeat_cnt = 1;
    a->path_cb = lv_anim_path_linear;
    a->early_apply = 1;
}

void lv_anim_set_var(lv_anim_t* a, void* var) {
    a->var = var;
}
void lv_anim_set_exec_cb(lv_anim_t* a, lv_anim_exec_xcb_t exec_cb) {
    a->exec_cb = exec_cb;
}
void lv_anim_set_custom_exec_cb(lv_anim_t* a, lv_anim_custom_exec_cb_t exec_cb) {
    a->custom_exec_cb = exec_cb;
}
void lv_anim_set_duration(lv_anim_t* a, uint32_t duration) {
    a->duration = static_cast<int32_t>(duration);
}
void lv_anim_set_time(lv_anim_t* a, uint32_t duration) {
    lv_anim_set_duration(a, duration);
}
void lv_anim_set_delay(lv_anim_t* a, uint32_t delay) {
    // The delay is kept as a negative act_time that the timer counts up towards 0.
    a->act_time = -static_cast<int32_t>(delay);
}
void lv_anim_set_values(lv_anim_t* a, int32_t start, int32_t end) {
    a->start_value = start;
    a->current_value = start;
    a->end_value = end;
}
void lv_anim_set_path_cb(lv_anim_t* a, lv_anim_path_cb_t path_cb) {
    a->path_cb = path_cb;
}
void lv_anim_set_start_cb(lv_anim_t* a, lv_anim_start_cb_t start_cb) {
    a->start_cb = start_cb;
}
void lv_anim_set_get_value_cb(lv_anim_t* a, lv_anim_get_value_cb_t get_value_cb) {
    a->get_value_cb = get_value_cb;
}
void lv_anim_set_completed_cb(lv_anim_t* a, lv_anim_completed_cb_t completed_cb) {
    a->completed_cb = completed_cb;
}
void lv_anim_set_ready_cb(lv_anim_t* a, lv_anim_completed_cb_t ready_cb) {
    a->completed_cb = ready_cb;
}
void lv_anim_set_deleted_cb(lv_anim_t* a, lv_anim_deleted_cb_t deleted_cb) {
    a->deleted_cb = deleted_cb;
}
void lv_anim_set_playback_duration(lv_anim_t* a, uint32_t duration) {
    a->playback_duration = duration;
}
void lv_anim_set_playback_time(lv_anim_t* a, uint32_t duration) {
    a->playback_duration = duration;
}
void lv_anim_set_playback_delay(lv_anim_t* a, uint32_t delay) {
    a->playback_delay = delay;
}
void lv_anim_set_repeat_count(lv_anim_t* a, uint32_t cnt) {
    a->repeat_cnt = cnt;
}
void lv_anim_set_repeat_delay(lv_anim_t* a, uint32_t delay) {
    a->repeat_delay = delay;
}
void lv_anim_set_early_apply(lv_anim_t* a, bool en) {
    a->early_apply = en;
}
void lv_anim_set_user_data(lv_anim_t* a, void* user_data) {
    a->user_data = user_data;
}
void* lv_anim_get_user_data(const lv_anim_t* a) {
    return a->user_data;
}
void lv_anim_set_bezier3_param(lv_anim_t* a, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    a->bezier3 = {x1, y1, x2, y2};
}
uint32_t lv_anim_get_delay(const lv_anim_t* a) {
    return a->act_time < 0 ? static_cast<uint32_t>(-a->act_time) : 0;
}
uint32_t lv_anim_get_time(const lv_anim_t* a) {
    return static_cast<uint32_t>(a->duration);
}

uint32_t lv_anim_get_playtime(const lv_anim_t* a) {
    if(a->repeat_cnt == LV_ANIM_REPEAT_INFINITE) return LV_ANIM_PLAYTIME_INFINITE;
    // One run plus its playback. For example, delay 100, duration 500, no playback delay, playback
    // 300, 2 runs and repeat delay 50 give 100 + 800 * 2 + 50 * 1 = 1750 ms.
    uint32_t one = static_cast<uint32_t>(a->duration) + a->playback_delay + a->playback_duration;
    return lv_anim_get_delay(a) + one * a->repeat_cnt +
           a->repeat_delay * (a->repeat_cnt ? a->repeat_cnt - 1 : 0);
}

lv_anim_t* lv_anim_start(const lv_anim_t* a) {
    // Only an animation with an exec_cb replaces an earlier one; one with just a custom_exec_cb
    // never does.
    if(a->exec_cb != nullptr) lv_anim_delete(a->var, a->exec_cb);
    ensure_timer();
    auto& anims = lv::g().anims;
    anims.push_back(lv::AnimEntry{*a, false});
    lv_anim_t* n = &anims.back().a;
    n->last_timer_run = lv_tick_get();
    n->current_value = INT32_MIN;
    n->start_cb_called = 0;
    n->playback_now = 0;
    // Speed-encoded durations become times here, from the distance between the values. The offset
    // added later shifts both ends and leaves that distance unchanged.
    n->duration = static_cast<int32_t>(
        lv::anim_resolve_time(static_cast<uint32_t>(n->duration), n->start_value, n->end_value));
    n->playback_duration =
        lv::anim_resolve_time(n->playback_duration, n->start_value, n->end_value);
    lv_timer_resume(lv::g().anim_timer);
    // Early apply (LVGL's default): the start value shows at once, also
    // while a delay runs.
    if(n->early_apply) {
        apply_value_offset(n);
        n->current_value = n->start_value;
        if(n->exec_cb && n->var) n->exec_cb(n->var, n->start_value);
        if(n->custom_exec_cb) n->custom_exec_cb(n, n->start_value);
    }
    return n;
}

bool lv_anim_delete(void* var, lv_anim_exec_xcb_t exec_cb) {
    bool any = false;
    for(auto& e : lv::g().anims) {
        if(e.deleted || !matches(e.a, var, exec_cb)) continue;
        e.deleted = true;
        any = true;
        // deleted_cb runs but completed_cb does not. The entry stays marked in the list until the
        // next timer run removes it.
        if(e.a.deleted_cb) e.a.deleted_cb(&e.a);
    }
    return any;
}

void lv::anims_run() {
    if(lv::g().anim_timer) anim_timer_cb(lv::g().anim_timer);
}

void lv::anims_delete_of(const void* var) {
    lv_anim_delete(const_cast<void*>(var), nullptr);
}

void lv_anim_delete_all(void) {
    // Marks every entry without calling any deleted_cb.
    for(auto& e : lv::g().anims)
        e.deleted = true;
}

lv_anim_t* lv_anim_get(void* var, lv_anim_exec_xcb_t exec_cb) {
    for(auto& e : lv::g().anims) {
        if(!e.deleted && matches(e.a, var, exec_cb)) return &e.a;
    }
    return nullptr;
}

uint16_t lv_anim_count_running(void) {
    uint16_t n = 0;
    for(auto& e : lv::g().anims)
        n += e.deleted ? 0 : 1;
    return n;
}

// As LVGL encodes it: bit 31 marks a speed, then the speed (units per second),
// the shortest and the longest time (ms), each in tens, ten bits each.
uint32_t lv_anim_speed_clamped(uint32_t speed, uint32_t min_time, uint32_t max_time) {
    auto tens = [](uint32_t v) { return std::min<uint32_t>(v, 10000) / 10; };
    // For example, speed 100, min 200 and max 1000 pack to bit 31 | 10 << 20 | 20 << 10 | 100.
    // Values above 10000 cap at 1000, which still fits in ten bits.
    return kSpeedFlag | tens(speed) << 20 | tens(min_time) << 10 | tens(max_time);
}

uint32_t lv::anim_resolve_time(uint32_t duration, int32_t start, int32_t end) {
    if((duration & kSpeedFlag) == 0) return duration;
    const uint32_t speed = (duration >> 20) & 0x3FF;
    const uint32_t min_time = ((duration >> 10) & 0x3FF) * 10;
    const uint32_t max_time = (duration & 0x3FF) * 10;
    // A speed of 0 takes the longest time.
    if(speed == 0) return max_time;
    const int64_t distance = std::abs(static_cast<int64_t>(end) - start);
    // The speed is in tens of units per second: ms = distance * 1000 / (speed * 10).
    const int64_t time = distance * 100 / speed;
    return static_cast<uint32_t>(std::clamp<int64_t>(time, min_time, max_time));
}

int32_t lv_anim_path_linear(const lv_anim_t* a) {
    return apply_step(a, map_time(a, LV_ANIM_RESOLUTION));
}

int32_t lv_anim_path_ease_in(const lv_anim_t* a) {
    return bezier_path(a, LV_BEZIER_VAL_FLOAT(0.42), 0, LV_BEZIER_VAL_MAX, LV_BEZIER_VAL_MAX);
}

int32_t lv_anim_path_ease_out(const lv_anim_t* a) {
    return bezier_path(a, 0, 0, LV_BEZIER_VAL_FLOAT(0.58), LV_BEZIER_VAL_MAX);
}

int32_t lv_anim_path_ease_in_out(const lv_anim_t* a) {
    return bezier_path(a, LV_BEZIER_VAL_FLOAT(0.42), 0, LV_BEZIER_VAL_FLOAT(0.58),
                       LV_BEZIER_VAL_MAX);
}

int32_t lv_anim_path_overshoot(const lv_anim_t* a) {
    // y2 above 1024 lifts the curve past the end value before it settles back.
    return bezier_path(a, 341, 0, 683, 1300);
}

int32_t lv_anim_path_step(const lv_anim_t* a) {
    // Holds the start value for the whole run and jumps to the end value only when the run is
    // over.
    return a->act_time >= a->duration ? a->end_value : a->start_value;
}

int32_t lv_anim_path_custom_bezier3(const lv_anim_t* a) {
    return bezier_path(a, a->bezier3.x1, a->bezier3.y1, a->bezier3.x2, a->bezier3.y2);
}

int32_t lv_cubic_bezier(int32_t t, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if(t <= 0) return 0;
    if(t >= LV_BEZIER_VAL_MAX) return LV_BEZIER_VAL_MAX;
    const double px1 = x1 / 1024.0, py1 = y1 / 1024.0, px2 = x2 / 1024.0, py2 = y2 / 1024.0;
    const double cx = 3 * px1, bx = 3 * (px2 - px1) - cx, ax = 1 - cx - bx;
    const double cy = 3 * py1, by = 3 * (py2 - py1) - cy, ay = 1 - cy - by;
    auto curve_x = [&](double s) { return ((ax * s + bx) * s + cx) * s; };
    const double x = t / 1024.0;
    // Bisection: x(s) rises monotonically for control points inside [0, 1].
    double lo = 0, hi = 1, s = x;
    // Forty halvings bring s far below a 1/1024 step; s is the curve parameter whose x equals t.
    for(int i = 0; i < 40; i++) {
        s = (lo + hi) / 2;
        if(curve_x(s) < x)
            lo = s;
        else
            hi = s;
    }
    // y is taken at the found s, so y control points may leave 0..1 (as in the overshoot path)
    // while x stays monotonic.
    double y = ((ay * s + by) * s + cy) * s;
    return static_cast<int32_t>(std::lround(y * 1024.0));
}
