#pragma once

// The Orvo widgets on the real GUI service: the card's Orvo assets copied in,
// helpers to read the animations a widget started and to let them run on a
// fast clock.

#include <string>

#include "widget_goldens.h"

namespace test {

class OrvoWidgetTest : public WidgetTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Under the GUI lock: the running animation of `var` with `exec_cb`
    // (any when null), or null.
    static lv_anim_t* anim_of(void* var, lv_anim_exec_xcb_t exec_cb = nullptr);
    // Runs the clock `scale` times faster until no animation runs, at most
    // `limit_ms` of real time; true when they all ended.
    // Draws every change, then checks the front's picture against
    // goldens/`name`_front.png.
    void expect_golden_front(const std::string& name);
    bool run_animations_out(double scale = 20.0, int limit_ms = 5000);
};

}  // namespace test
