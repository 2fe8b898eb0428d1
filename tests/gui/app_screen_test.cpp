// The frame of one-screen applications on the real GUI service: key events
// in the application's thread, Back ending the screen unless taken, the exit
// signal, and the screen's widgets seeing keys first.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "gui_fixture.h"
#include "services/gui/app_screen.h"
#include "services/gui/modules/menu.h"
#include "tovi/core/thread.h"

namespace {

using test::GuiTest;
using namespace std::chrono_literals;

// State shared between the test thread and the application's thread: the flags are set before
// start, and the atomics and mutex carry the rest across threads.
struct ScreenApp {
    bool keep_back = false;
    bool with_menu = false;
    // Guards keys and in_own_thread, which on_input writes and seen reads from the test thread.
    std::mutex lock;
    std::vector<InputKey> keys;
    bool in_own_thread = true;
    // Set by body before ready, so on_input can compare against it from the first key on.
    std::atomic<ToviThreadId> thread_id{nullptr};
    std::atomic<bool> ready{false};

    // Logs every key and clears in_own_thread for good if any call comes from another thread.
    // Returning true takes the key; only Back is ever taken, and only with keep_back, and an
    // untaken Back ends the screen.
    static bool on_input(const InputEvent* event, void* context) {
        auto* app = static_cast<ScreenApp*>(context);
        std::lock_guard guard(app->lock);
        app->keys.push_back(event->key);
        app->in_own_thread &= tovi_thread_get_current_id() == app->thread_id.load();
        return app->keep_back && event->key == InputKeyBack;
    }

    // Builds the screen and an optional two-item menu under the GUI lock, then blocks in
    // app_screen_run until the screen ends. The menu is freed under the lock before the screen,
    // and 7 is returned so the test can tell this body finished.
    static int32_t body(void* context) {
        auto* app = static_cast<ScreenApp*>(context);
        app->thread_id = tovi_thread_get_current_id();
        AppScreen* screen = app_screen_alloc();
        app_screen_set_input_callback(screen, on_input, app);
        Menu* menu = nullptr;
        if(app->with_menu) {
            gui_lock(app_screen_get_gui(screen));
            menu = menu_alloc(app_screen_get_root(screen, GuiDisplayIdFront));
            menu_add_item(menu, "One", nullptr, "/ext/none.bin", 0, nullptr, nullptr);
            menu_add_item(menu, "Two", nullptr, "/ext/none.bin", 1, nullptr, nullptr);
            gui_unlock(app_screen_get_gui(screen));
        }
        // Set only after the callback and the menu are in place, so keys published once start
        // returns are sure to be handled.
        app->ready = true;
        app_screen_run(screen);
        if(menu) {
            gui_lock(app_screen_get_gui(screen));
            menu_free(menu);
            gui_unlock(app_screen_get_gui(screen));
        }
        app_screen_free(screen);
        return 7;
    }

    // Returns a copy taken under the lock, so the caller never reads the vector while on_input
    // appends to it.
    std::vector<InputKey> seen() {
        std::lock_guard guard(lock);
        return keys;
    }
};

class AppScreenTest : public GuiTest {
protected:
    void start(ScreenApp& app) {
        thread = tovi_thread_alloc_ex("ScreenApp", 4096, ScreenApp::body, &app);
        tovi_thread_start(thread);
        // Polls in real time; there is no timeout, so a body that never sets ready hangs the test.
        while(!app.ready)
            std::this_thread::sleep_for(1ms);
    }

    bool ends_within(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        // Returns true once the thread has stopped, or false when the timeout passes first.
        while(tovi_thread_get_state(thread) != ToviThreadStateStopped) {
            if(std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    void TearDown() override {
        // The thread is joined and freed before the GUI goes down, since the screen still uses it
        // until it ends.
        if(thread) {
            tovi_thread_join(thread);
            tovi_thread_free(thread);
        }
        GuiTest::TearDown();
    }

    ToviThread* thread = nullptr;
};

TEST_F(AppScreenTest, KeysArriveInTheApplicationsThreadAndBackEndsTheScreen) {
    ScreenApp app;
    start(app);
    test::publish_input(InputKeyOk, InputTypeShort, 1);
    test::publish_input(InputKeyStart, InputTypeLong, 2);
    // Keys other than Back leave the screen running.
    ASSERT_FALSE(ends_within(50ms));
    test::publish_input(InputKeyBack, InputTypeShort, 3);
    ASSERT_TRUE(ends_within(2s));
    EXPECT_EQ(tovi_thread_get_return_code(thread), 7);
    EXPECT_EQ(app.seen(), (std::vector<InputKey>{InputKeyOk, InputKeyStart, InputKeyBack}));
    EXPECT_TRUE(app.in_own_thread);
}

TEST_F(AppScreenTest, ATakenBackKeepsTheScreenUntilTheExitSignal) {
    ScreenApp app;
    app.keep_back = true;
    start(app);
    test::publish_input(InputKeyBack, InputTypeShort, 1);
    ASSERT_FALSE(ends_within(100ms));
    // The exit signal ends the screen even though Back was taken.
    EXPECT_TRUE(tovi_thread_signal(thread, ToviSignalExit, nullptr));
    EXPECT_TRUE(ends_within(2s));
}

TEST_F(AppScreenTest, TheScreensWidgetsSeeKeysFirst) {
    ScreenApp app;
    app.with_menu = true;
    start(app);
    test::publish_input(InputKeyDown, InputTypeShort, 1);  // the menu moves
    test::publish_input(InputKeyBack, InputTypeShort, 2);  // the menu leaves Back
    ASSERT_TRUE(ends_within(2s));
    // Down went to the menu and never reached the application; only the Back the menu passed on
    // did.
    EXPECT_EQ(app.seen(), (std::vector<InputKey>{InputKeyBack}));
}

}  // namespace
