/*
 * Each Orvo widget test starts with the card content tree copied recursively into area("ext"),
 * replacing what is there, and ends with the host clock back at normal speed, so a test that fails
 * while the clock runs fast cannot leave it fast for the next one.
 */
#include "orvo_widget_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "host_kernel.h"
#include "src/lv_internal.h"

namespace test {

void OrvoWidgetTest::SetUp() {
    WidgetTest::SetUp();
    std::filesystem::copy(ORVOBAR_CARD_CONTENT, area("ext"),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

void OrvoWidgetTest::TearDown() {
    host_clock_set_scale(1.0);
    WidgetTest::TearDown();
}

lv_anim_t* OrvoWidgetTest::anim_of(void* var, lv_anim_exec_xcb_t exec_cb) {
    return lv_anim_get(var, exec_cb);
}

void OrvoWidgetTest::expect_golden_front(const std::string& name) {
    show_frames();
    expect_golden(GuiDisplayIdFront, name);
}

bool OrvoWidgetTest::run_animations_out(double scale, int limit_ms) {
    using namespace std::chrono;
    host_clock_set_scale(scale);
    const auto deadline = steady_clock::now() + milliseconds(limit_ms);
    bool done = false;
    while(!done && steady_clock::now() < deadline) {
        locked([&] { done = lv_anim_count_running() == 0; });
        // The sleep sits outside the locked call, which leaves the GUI lock free between polls.
        if(!done) std::this_thread::sleep_for(milliseconds(5));
    }
    host_clock_set_scale(1.0);
    return done;
}

}  // namespace test
