#pragma once

// The frame the test and factory applications share: a one-screen
// application (app_screen.h) with one text label on each display, and its
// key events, refresh timer and hand-overs from other threads, all run in
// the application's thread. Back and the exit signal end it as they end
// every app screen. C++ only; used from the application bodies.

#include <array>
#include <cstdint>
#include <functional>

#include "services/gui/app_screen.h"
#include "services/gui/modules/label.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"

namespace app_kit {

class TextScreen {
public:
    // True when the event was consumed.
    using InputHandler = std::function<bool(const InputEvent& event)>;

    TextScreen();
    ~TextScreen();
    TextScreen(const TextScreen&) = delete;
    TextScreen& operator=(const TextScreen&) = delete;

    Gui* gui() const;
    // The main layer's root on `display`.
    Widget* root(GuiDisplayId display) const;
    // Runs `body` under the GUI lock.
    void locked(const std::function<void()>& body) const;

    // The label of `display`; takes the GUI lock, so not from inside locked().
    void set_text(GuiDisplayId display, const char* format, ...) const
        __attribute__((format(printf, 3, 4)));
    void set_visible(GuiDisplayId display, bool visible) const;

    void set_input(InputHandler handler);
    // `tick` now, then every `interval_ms`.
    void every(uint32_t interval_ms, std::function<void()> tick);
    // Work handed over from another thread (a widget callback in the GUI's
    // thread): `handler` gets each value posted, in order, in this thread.
    void on_post(std::function<void(uint32_t value)> handler);
    // Any thread; never waits (a value beyond the queue's room is dropped).
    void post(uint32_t value);

    void run();
    void stop();

private:
    static bool on_input(const InputEvent* event, void* context);
    static void on_timer(void* context);
    static void on_posted(void* object, void* context);

    AppScreen* screen_;
    std::array<Label*, GuiDisplayIdMax> labels_{};
    InputHandler input_;
    std::function<void()> tick_;
    ToviEventLoopTimer* timer_ = nullptr;
    ToviMessageQueue* posted_;  // uint32_t
    std::function<void(uint32_t)> post_handler_;
};

}  // namespace app_kit
