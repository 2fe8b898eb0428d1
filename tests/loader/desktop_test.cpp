// The desktop service in-process, over the real loader, GUI and input
// services with the test's own applications: the switch's default at start
// and again after any application ends, a burst of switch movements settling
// on the last position behind the dimmed front, an unknown application shown
// by the message application, the request queue's limit with the newest
// request winning, pinning, and an application that ignores the exit signal.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "loader_fixture.h"

namespace {

using test::DesktopTest;
using namespace std::chrono_literals;

size_t count_of(const std::vector<LoaderEventType>& events, LoaderEventType type) {
    return static_cast<size_t>(std::count(events.begin(), events.end(), type));
}

size_t count_of(const std::string& text, const std::string& needle) {
    size_t found = 0;
    for(size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        found++;
    return found;
}

bool front_dark(const uint8_t* front) {
    return std::all_of(front, front + 72 * 16 * 3, [](uint8_t byte) { return byte == 0; });
}

TEST_F(DesktopTest, TheSwitchsDefaultRunsAgainShortlyAfterAnyApplicationEnds) {
    start_desktop();
    ASSERT_TRUE(wait_running("Orvo"));

    // One that ends by itself.
    ASSERT_TRUE(desktop_replace_current_app(desktop, "quick", nullptr));
    ASSERT_TRUE(wait_events(LoaderEventTypeApplicationStopped, 2));  // Orvo, then Quick
    ASSERT_TRUE(wait_events(LoaderEventTypeApplicationBeforeLoad, 3));
    ASSERT_TRUE(wait_running("Orvo"));
    std::vector<LoaderEventType> seen = events();
    ASSERT_EQ(seen.size(), 5u);
    // The front is dimmed for 300 ms before the default comes back.
    auto gap = event_time(4) - event_time(3);
    EXPECT_GE(gap, 250ms);
    EXPECT_LE(gap, 1000ms);

    // One that another part of the system stops.
    ASSERT_EQ(loader_stop(loader), LoaderStatusOk);
    ASSERT_TRUE(wait_events(LoaderEventTypeApplicationBeforeLoad, 4));
    EXPECT_TRUE(wait_running("Orvo"));
}

TEST_F(DesktopTest, ABurstOfSwitchMovesDimsTheFrontAndSettlesOnTheLastPosition) {
    test::LogCapture log;
    start_desktop();
    ASSERT_TRUE(wait_running("Orvo"));
    ASSERT_TRUE(
        wait_drawn([](const uint8_t* front, const uint8_t*) { return !front_dark(front); }));

    test::publish_input(InputKeyApps, InputTypePress, 1);
    test::publish_input(InputKeyApps, InputTypeRelease, 1);
    test::publish_input(InputKeyOrvo, InputTypePress, 2);
    test::publish_input(InputKeyOrvo, InputTypeRelease, 2);
    EXPECT_TRUE(wait_drawn([](const uint8_t* front, const uint8_t*) { return front_dark(front); }));
    ASSERT_TRUE(wait_events(LoaderEventTypeApplicationBeforeLoad, 2));
    ASSERT_TRUE(wait_running("Orvo"));
    EXPECT_TRUE(
        wait_drawn([](const uint8_t* front, const uint8_t*) { return !front_dark(front); }));

    // Only the last position counted, once.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(count_of(events(), LoaderEventTypeApplicationBeforeLoad), 2u);
    EXPECT_EQ(count_of(log.text(), "Starting Orvo"), 2u) << log.text();
    EXPECT_EQ(log.text().find("not found"), std::string::npos) << log.text();
}

TEST_F(DesktopTest, AnUnknownApplicationIsExplainedByTheMessageUntilBack) {
    start_desktop();
    ASSERT_TRUE(wait_running("Orvo"));
    ASSERT_TRUE(desktop_replace_current_app(desktop, "x", nullptr));
    ASSERT_TRUE(wait_running("Message"));
    // The loader names it as it starts; its body records a moment later.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while(!test_apps::recorded().seen && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(test_apps::recorded().text,
              std::optional<std::string>("Application \"x\" not found"));

    // Until the message's screen has taken the keys, Back goes nowhere.
    bool dismissed = false;
    for(uint32_t press = 1; press <= 50 && !dismissed; press++) {
        test::publish_input(InputKeyBack, InputTypeShort, press);
        dismissed = wait_events(LoaderEventTypeApplicationStopped, 2, 200ms);  // Orvo, Message
    }
    ASSERT_TRUE(dismissed);
    EXPECT_TRUE(wait_running("Orvo"));
}

TEST_F(DesktopTest, AFullRequestQueueRefusesAndTheNewestWaitingRequestWins) {
    start_desktop(false);  // the default starts; requests wait for the loop
    ASSERT_TRUE(wait_running("Orvo"));
    EXPECT_TRUE(desktop_replace_current_app(desktop, "quick", nullptr));
    EXPECT_TRUE(desktop_replace_current_app(desktop, "recorder", "one"));
    EXPECT_TRUE(desktop_replace_current_app(desktop, "looper", ""));
    EXPECT_FALSE(desktop_replace_current_app(desktop, "stubborn", nullptr));
    run_desktop();
    ASSERT_TRUE(wait_running("Looper"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(count_of(events(), LoaderEventTypeApplicationBeforeLoad), 2u);
}

TEST_F(DesktopTest, APinnedApplicationIgnoresTheSwitch) {
    start_desktop();
    ASSERT_TRUE(wait_running("Orvo"));
    desktop_pin_current_app(desktop, true);
    test::publish_input(InputKeyOrvo, InputTypePress, 1);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(count_of(events(), LoaderEventTypeApplicationBeforeLoad), 1u);

    desktop_pin_current_app(desktop, false);
    test::publish_input(InputKeyOrvo, InputTypePress, 2);
    EXPECT_TRUE(wait_events(LoaderEventTypeApplicationBeforeLoad, 2));
}

TEST_F(DesktopTest, AnApplicationIgnoringTheExitSignalStopsTheSystemOnASwitchMove) {
    EXPECT_CRASH(
        {
            start_desktop();
            if(!wait_running("Orvo")) abort();
            desktop_replace_current_app(desktop, "stubborn", nullptr);
            if(!wait_running("Stubborn")) abort();
            test::publish_input(InputKeyApps, InputTypePress, 1);
            std::this_thread::sleep_for(10s);
        },
        "Update app to support signals");
}

}  // namespace
