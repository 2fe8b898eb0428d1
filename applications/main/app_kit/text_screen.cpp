/*
 * Wraps an AppScreen with one label per display and routes its key events, a periodic timer and
 * values posted from other threads into handlers the application sets. Posted values go through a
 * queue of eight uint32_t watched by the screen's event loop, so on_posted runs in the loop's
 * thread. A missing handler makes the matching event do nothing, or leaves a key unconsumed.
 */
#include "text_screen.h"

#include <cstdarg>
#include <cstdio>

#include "tovi/core/check.h"
#include "tovi/core/log.h"

namespace app_kit {

namespace {

constexpr const char* kTag = "TextScreen";
constexpr uint32_t kPostQueueLength = 8;

}  // namespace

TextScreen::TextScreen()
    : screen_(app_screen_alloc()),
      posted_(tovi_message_queue_alloc(kPostQueueLength, sizeof(uint32_t))) {
    app_screen_set_input_callback(screen_, on_input, this);
    tovi_event_loop_subscribe_message_queue(app_screen_get_event_loop(screen_), posted_,
                                            ToviEventLoopEventIn, on_posted, this);
    locked([&] {
        for(uint8_t id = 0; id < GuiDisplayIdMax; id++) {
            labels_[id] = label_alloc(root(static_cast<GuiDisplayId>(id)));
        }
        // The panel has room to wrap long lines; the matrix shows what fits.
        widget_set_width(label_get_base(labels_[GuiDisplayIdBack]), LV_PCT(100));
    });
}

// The timer and queue leave the event loop first; then the labels are freed under the GUI lock
// while the AppScreen, which supplies that lock and the roots, still exists.
TextScreen::~TextScreen() {
    if(timer_) tovi_event_loop_timer_free(timer_);
    tovi_event_loop_unsubscribe(app_screen_get_event_loop(screen_), posted_);
    tovi_message_queue_free(posted_);
    locked([&] {
        for(Label* label : labels_)
            label_free(label);
    });
    app_screen_free(screen_);
}

Gui* TextScreen::gui() const {
    return app_screen_get_gui(screen_);
}

Widget* TextScreen::root(GuiDisplayId display) const {
    return app_screen_get_root(screen_, display);
}

void TextScreen::locked(const std::function<void()>& body) const {
    gui_lock(gui());
    body();
    gui_unlock(gui());
}

void TextScreen::set_text(GuiDisplayId display, const char* format, ...) const {
    tovi_check(display < GuiDisplayIdMax);
    // Text is formatted before the lock is taken; anything beyond 511 characters is cut off by
    // vsnprintf.
    std::array<char, 512> text{};
    va_list args;
    va_start(args, format);
    vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    locked([&] { label_set_text(labels_[display], text.data()); });
}

void TextScreen::set_visible(GuiDisplayId display, bool visible) const {
    tovi_check(display < GuiDisplayIdMax);
    locked([&] { widget_set_visible(label_get_base(labels_[display]), visible); });
}

void TextScreen::set_input(InputHandler handler) {
    input_ = std::move(handler);
}

void TextScreen::every(uint32_t interval_ms, std::function<void()> tick) {
    // One timer per screen. tick_ is stored before the timer starts and is then run once directly,
    // so the first refresh does not wait an interval.
    tovi_check(!timer_);
    tick_ = std::move(tick);
    timer_ = tovi_event_loop_timer_alloc(app_screen_get_event_loop(screen_), on_timer,
                                         ToviEventLoopTimerTypePeriodic, this);
    tovi_event_loop_timer_start(timer_, interval_ms);
    tick_();
}

void TextScreen::on_post(std::function<void(uint32_t value)> handler) {
    post_handler_ = std::move(handler);
}

void TextScreen::post(uint32_t value) {
    // A zero timeout, so with eight values already waiting the value is dropped with a warning
    // instead of blocking the caller.
    if(tovi_message_queue_put(posted_, &value, 0) != ToviStatusOk) {
        TOVI_LOG_W(kTag, "Posted value dropped");
    }
}

void TextScreen::run() {
    app_screen_run(screen_);
}

void TextScreen::stop() {
    app_screen_stop(screen_);
}

bool TextScreen::on_input(const InputEvent* event, void* context) {
    auto* self = static_cast<TextScreen*>(context);
    // Without a handler the event stays unconsumed, so the screen's own handling, such as Back,
    // applies.
    return self->input_ && self->input_(*event);
}

void TextScreen::on_timer(void* context) {
    static_cast<TextScreen*>(context)->tick_();
}

void TextScreen::on_posted(void* object, void* context) {
    (void)object;
    auto* self = static_cast<TextScreen*>(context);
    uint32_t value = 0;
    // One value per event; an empty queue leaves nothing to do.
    if(tovi_message_queue_get(self->posted_, &value, 0) != ToviStatusOk) return;
    if(self->post_handler_) self->post_handler_(value);
}

}  // namespace app_kit
